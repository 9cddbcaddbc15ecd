// The DOS toolchain example, built for real: the built trelk, its own
// command interpreter, and DOS stand-ins for the compiler and the linker run
// in DOSBox. A rerun only links; a failed compile erases its object and
// skips the link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/dosbox/DosboxSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

// The outcome of one run: status stays -1 unless the shell exited normally, and output holds
// standard output and standard error together.
struct Ran {
  int status = -1;
  std::string output;
};

class DosToolchainExample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(top.path().empty());
    std::string why = dostest::missing_tools();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string example = std::string(TRELK_SOURCE_DIR) + "/examples/dos-toolchain";
    dir = top.at("dos-toolchain");
    // The build writes objects and the test edits a source, so both happen in a copy and the
    // example in the source tree stays as it was.
    fs::copy(example, dir, fs::copy_options::recursive);
    fs::create_directories(top.at("tmp"));
    std::string make = "sh '" + example + "/make-tools.sh' '" + top.at("tools") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // Set last, because TearDown also runs after a skip or a failed assertion in SetUp, when there
    // is nothing to check.
    ready = true;
  }

  void TearDown() override {
    if (!ready) return;
    // trelk() passes this directory as TMPDIR, so a DOSBox mentioning it was started by this test
    // and can be killed without touching others.
    std::vector<int> left = dostest::processes_mentioning(top.at("tmp"));
    EXPECT_TRUE(left.empty()) << "a DOSBox outlived its run";
    for (int pid : left) ::kill(pid, SIGKILL);
  }

  Ran trelk() {
    std::string log = top.at("run.log");
    // The variables are unset so that the caller's own settings cannot change the build; without
    // COMSPEC, TRELK uses its built-in interpreter.
    std::string line = "cd '" + dir + "' && env -u PRG -u INCLUDE -u OBJ -u LIB -u COMSPEC TMPDIR='" +
                       top.at("tmp") + "' PATH='" + top.at("tools") + ":/usr/bin:/bin' '" + TRELK_EXE +
                       "' dosapp > '" + log + "' 2>&1";
    int rc = std::system(line.c_str());
    // std::system gives a wait status, not an exit code: an exit with 3 arrives as 768 on Linux,
    // and WEXITSTATUS turns it back into 3.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(log).value_or("")};
  }

  // Every file of the example one old time, so that a change made next is newer.
  void age_everything() {
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) testsupport::set_local_mtime(e.path().string(), 2021, 3, 4, 5, 6, 8);
  }

  testsupport::TempDir top;
  std::string dir;
  bool ready = false;
};

// Each line after the first is an object's path followed by that object's own text, which names
// its sources. TOOLS.OBJ names two, so one comparison covers both the compiling and the linking.
const std::string PROGRAM =
    "PROGRAM\r\n"
    "OBJ\\MAIN.OBJ: OBJECT SRC\\MAIN.PRG\r\n"
    "OBJ\\CUSTOMER.OBJ: OBJECT SRC\\CUSTOMER.PRG\r\n"
    "OBJ\\REPORT.OBJ: OBJECT SRC\\REPORT.PRG\r\n"
    "OBJ\\TOOLS.OBJ: OBJECT SRC\\DATES.PRG SRC\\STRINGS.PRG\r\n"
    "OBJ\\FAST.OBJ: OBJECT SRC\\FAST.ASM\r\n";

TEST_F(DosToolchainExample, BuildsRelinksAndStopsAtAFailedCompile) {
  Ran first = trelk();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.output.find("ERRORS FOUND"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("linked DOSAPP.EXE"), std::string::npos) << first.output;
  EXPECT_EQ(read_file(dir + "/DOSAPP.EXE").value_or("<none>"), PROGRAM);
  std::set<std::string> objects = {".gitignore", "CUSTOMER.OBJ", "FAST.OBJ", "MAIN.OBJ", "REPORT.OBJ", "TOOLS.OBJ"};
  EXPECT_EQ(testsupport::names_in(dir + "/OBJ"), objects);

  Ran again = trelk();
  EXPECT_NE(again.output.find("Nothing needed compiling."), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("--- Compiling"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("linked DOSAPP.EXE"), std::string::npos) << again.output;

  age_everything();
  fs::remove(dir + "/DOSAPP.EXE");
  std::string source = read_file(dir + "/SRC/CUSTOMER.PRG").value_or("");
  testsupport::write_file(dir + "/SRC/CUSTOMER.PRG", source + "ERRORLEVEL 3\r\n");
  Ran failed = trelk();
  EXPECT_NE(failed.output.find("--- Compiling: SRC\\CUSTOMER.PRG to OBJ\\CUSTOMER.OBJ ---"), std::string::npos)
      << failed.output;
  EXPECT_NE(failed.output.find("error: stand-in failure, level 3"), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("ERRORS FOUND DURING COMPILATION"), std::string::npos) << failed.output;
  EXPECT_FALSE(fs::exists(dir + "/OBJ/CUSTOMER.OBJ")) << "the broken object must be erased";
  EXPECT_FALSE(fs::exists(dir + "/DOSAPP.EXE")) << "the link must be skipped";
}

}  // namespace
