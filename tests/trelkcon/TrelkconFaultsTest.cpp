// TRELKCON with each platform call failing once, in turn: the original is
// never lost, an incomplete conversion never stays, and whatever failed is
// said on the console.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "trelkcon/Converter.h"

namespace {

const std::string kOriginal = "MAP = PROG.MAP\r\nlib clipper\r\nFILE a,b\r\n";
const std::string kConverted = "LINKMAP PROG.MAP\r\nLIBRARY clipper\r\nFILE a,b\r\n";

// One conversion of OLD<ext> with call number fail_call failing (0: none).
void convert(platform::MemoryPlatform& os, const std::string& input, long fail_call, int& status) {
  os.add_file(input, kOriginal);
  os.fail_call = fail_call;
  status = trelkcon::run_trelkcon(os, {"trelkcon", input});
}

TEST(TrelkconFaults, EachFailingCallKeepsTheOriginalAndLeavesNoHalfConversion) {
  for (const std::string input : {"OLD.TKL", "OLD.LNK"}) {
    platform::MemoryPlatform clean;
    int clean_status = 0;
    convert(clean, input, 0, clean_status);
    ASSERT_EQ(clean_status, 0);
    ASSERT_GT(clean.calls, 3);
    for (long n = 1; n <= clean.calls; ++n) {
      platform::MemoryPlatform os;
      int status = 0;
      convert(os, input, n, status);
      if (os.failed_call.empty()) continue;  // a call that fails of itself anyway
      SCOPED_TRACE(input + ": " + os.failed_call);
      EXPECT_EQ(status, 1);
      EXPECT_NE(os.console.find("Unable to"), std::string::npos) << os.console;
      // The original text is under its own name, or under the backup name once renamed.
      const auto* original = os.file(input);
      const auto* backup = os.file("OLD.TKX");
      bool renamed = input == "OLD.TKL" && backup != nullptr;
      ASSERT_TRUE(renamed ? backup : original);
      EXPECT_EQ((renamed ? backup : original)->contents, kOriginal);
      // A conversion anywhere is whole; the temporary stays only holding one.
      if (const auto* temporary = os.file("OLD.TK$")) {
        EXPECT_EQ(temporary->contents, kConverted);
      }
      if (renamed && original) {
        EXPECT_EQ(original->contents, kConverted);
      }
      if (input == "OLD.LNK" && os.file("OLD.TKL")) {
        EXPECT_EQ(os.file("OLD.TKL")->contents, kConverted);
      }
    }
  }
}

TEST(TrelkconFaults, AFailedWriteRemovesTheIncompleteConversion) {
  platform::MemoryPlatform clean;
  int status = 0;
  convert(clean, "OLD.LNK", 0, status);
  bool failed_a_write = false;
  for (long n = 1; n <= clean.calls; ++n) {
    platform::MemoryPlatform os;
    convert(os, "OLD.LNK", n, status);
    if (os.failed_call.rfind("write", 0) != 0 && os.failed_call.rfind("close", 0) != 0) continue;
    failed_a_write = true;
    SCOPED_TRACE(os.failed_call);
    EXPECT_FALSE(os.exists("OLD.TK$"));
    EXPECT_NE(os.console.find("Unable to write temporary conversion file: OLD.TK$."), std::string::npos);
  }
  EXPECT_TRUE(failed_a_write);
}

}  // namespace

namespace {

// An interrupt during the conversion: the incomplete file goes, the original
// stays as it was, and the status is the signal's.
TEST(TrelkconFaults, AnInterruptRemovesTheIncompleteConversion) {
  for (const int sig : {2, 15, 1}) {  // SIGINT, SIGTERM, SIGHUP
    SCOPED_TRACE(sig);
    platform::MemoryPlatform os;
    os.add_file("OLD.TKL", kOriginal);
    os.interrupted_by = sig;  // came while the file was converted
    EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "OLD.TKL"}), 128 + sig);
    EXPECT_TRUE(os.interrupts_caught);
    EXPECT_EQ(os.files.size(), 1u);
    EXPECT_EQ(os.file("OLD.TKL")->contents, kOriginal);
    EXPECT_NE(os.console.find("Interrupted; the incomplete conversion file OLD.TK$ is removed."), std::string::npos)
        << os.console;
  }
}

}  // namespace
