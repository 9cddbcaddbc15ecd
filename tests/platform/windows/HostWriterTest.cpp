// The Windows writer's close: what it reports about the data it was given,
// and the close that waits for the disk.
#include "platform/windows/HostWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/host/HostPaths.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

struct CloseCase {
  const char* what;
  const char* mode;  // how the stream under the writer is opened
  const char* text;  // what is written
  bool synced;       // close_synced, else close
  bool stored;       // what the close reports
  const char* after; // the file's bytes afterwards
};

// A stream opened for reading stands for a target that takes no data: the
// runtime's own flush has nothing to write when nothing was, so only the
// system's flush to the disk can tell that the file cannot be stored.
const CloseCase CLOSES[] = {
    {"a good file, synced", "wb", "one\ntwo\n", true, true, "one\r\ntwo\r\n"},
    {"a good file, closed", "wb", "one\ntwo\n", false, true, "one\r\ntwo\r\n"},
    {"a read-only target, nothing written, closed", "rb", "", false, true, "old"},
    {"a read-only target, nothing written, synced", "rb", "", true, false, "old"},
    {"a read-only target, written, synced", "rb", "lost\n", true, false, "old"},
};

TEST(WindowsHostWriter, ACloseReportsWhetherTheDataIsStoredAndWhyNot) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::HostPaths paths;
  for (const CloseCase& c : CLOSES) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.at("OUT.TXT");
    write_file(path, "old");
    std::FILE* file = std::fopen(path.c_str(), c.mode);
    ASSERT_NE(file, nullptr);
    platform::windows::HostWriter out(paths, path, file);
    out.write(c.text);
    EXPECT_EQ(c.synced ? out.close_synced() : out.close(), c.stored);
    const std::string reason = out.failure_reason();
    if (c.stored) {
      EXPECT_EQ(reason, "");
    } else {
      // One line of the system's words, as TRELK prints it after its message.
      EXPECT_FALSE(reason.empty());
      EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    }
    // Closed once: a second close of either kind tells the same.
    EXPECT_EQ(out.close_synced(), c.stored);
    EXPECT_EQ(out.close(), c.stored);
    EXPECT_EQ(out.failure_reason(), reason);
    EXPECT_EQ(read_file(path), c.after);
  }
}

// What a flush hands over is in the file before the writer closes: a
// process killed then loses none of it. A target that takes no data says so.
TEST(WindowsHostWriter, AFlushHandsTheWrittenDataToTheSystem) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::HostPaths paths;
  const std::string path = dir.at("STEPS.TXT");
  write_file(path, "");
  platform::windows::HostWriter out(paths, path, std::fopen(path.c_str(), "wb"));
  out.write("one\n");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_file(path), "one\r\n");
  out.write("two\n");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\n");
  EXPECT_TRUE(out.close());

  platform::windows::HostWriter refused(paths, path, std::fopen(path.c_str(), "rb"));
  refused.write("lost\n");
  EXPECT_FALSE(refused.flush());
  EXPECT_FALSE(refused.failure_reason().empty());
  EXPECT_FALSE(refused.close());
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\n");
}

}  // namespace
