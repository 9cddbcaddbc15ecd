// The Windows host platform: files, rename, environment and the command runner.
#include "platform/host/HostPlatform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::files_below;
using testsupport::read_file;
using testsupport::write_file;
using Files = std::map<std::string, std::string>;

class WindowsHostPlatform : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

TEST_F(WindowsHostPlatform, WritesAndReadsTheBytesAsTheyAre) {
  write_file(dir.at("lines.txt"), "one\r\ntwo\n\x1athree\r\n");
  platform::HostPlatform os;
  auto out = os.create("NEW.TXT");
  ASSERT_TRUE(out);
  out->write("one\ntwo\n");
  EXPECT_TRUE(out->close());
  EXPECT_EQ(read_file(dir.at("NEW.TXT")), "one\r\ntwo\r\n");  // no text-mode CR of its own
  auto in = os.open_read("LINES.TXT");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->text(), "one\ntwo\n");  // read in binary: the CR LF as stored, then Ctrl-Z ends the text
}

// More than the writer's buffer holds: the close that waits for the disk
// stores every byte, the buffered ones too.
TEST_F(WindowsHostPlatform, ASyncedCloseStoresTheWholeFile) {
  std::string text, stored;
  for (int i = 0; i < 20000; ++i) {
    text += "MAKING OBJ\\M" + std::to_string(i) + ".OBJ\n";
    stored += "MAKING OBJ\\M" + std::to_string(i) + ".OBJ\r\n";
  }
  platform::HostPlatform os;
  auto out = os.create("TRELK.JN$");
  ASSERT_TRUE(out);
  out->write(text);
  EXPECT_TRUE(out->close_synced()) << out->failure_reason();
  EXPECT_TRUE(out->close());
  EXPECT_EQ(out->failure_reason(), "");
  EXPECT_EQ(read_file(dir.at("TRELK.JN$")), stored);
}

TEST_F(WindowsHostPlatform, CreateKeepsAnExistingSpellingAndRefusesDirectories) {
  write_file(dir.at("trelkper.bat"), "old");
  std::filesystem::create_directory(dir.at("TRELK.OUT"));
  platform::HostPlatform os;
  auto out = os.create("TRELKPER.BAT");
  ASSERT_TRUE(out);
  out->write("Echo off\n");
  EXPECT_TRUE(out->close());
  EXPECT_FALSE(os.create("TRELK.OUT"));
  EXPECT_FALSE(os.create("NUL"));
  EXPECT_FALSE(os.create("NOSUCH\\X.TXT"));
  EXPECT_EQ(files_below(dir.path()), (Files{{"trelkper.bat", "Echo off\r\n"}, {"TRELK.OUT\\", ""}}));
}

TEST_F(WindowsHostPlatform, RenameNeverReplacesAndRemoveTakesFilesOnly) {
  write_file(dir.at("a.tk$"), "new");
  write_file(dir.at("b.tkl"), "keep");
  std::filesystem::create_directory(dir.at("D"));
  platform::HostPlatform os;
  EXPECT_FALSE(os.rename("A.TK$", "B.TKL"));  // the target exists, in another case
  EXPECT_FALSE(os.rename("NONE", "C.TKL"));
  EXPECT_TRUE(os.rename("A.TK$", "C.TKL"));
  EXPECT_FALSE(os.find_first("A.TK$"));
  EXPECT_TRUE(os.find_first("c.tkl"));
  EXPECT_FALSE(os.remove("D"));
  EXPECT_FALSE(os.remove("NONE"));
  EXPECT_TRUE(os.remove("B.TKL"));
  EXPECT_EQ(files_below(dir.path()), (Files{{"C.TKL", "new"}, {"D\\", ""}}));
}

TEST_F(WindowsHostPlatform, EnvironmentVariables) {
  env.set("TRELK_TEST_VALUE", "a b");
  env.set("TRELK_TEST_UNSET", std::nullopt);
  platform::HostPlatform os;
  EXPECT_EQ(os.get_env("trelk_test_value"), "a b");
  EXPECT_EQ(os.get_env("TRELK_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(os.get_env(""), std::nullopt);
  EXPECT_EQ(os.get_env("=C:"), std::nullopt);
}

// %CD% is cmd.exe's own: the built-in interpreter knows no such variable.
const char* const WHO_RUNS = "@Echo off\r\nEcho [%CD%]>WHO.TXT\r\n";

// cmd.exe reads a "/" in its own name on the command line as a switch (and
// then runs nothing): its name goes with "\", quoted when it holds a blank.
TEST_F(WindowsHostPlatform, RunsComspecWithSlashC) {
  const char* comspec = std::getenv("COMSPEC");
  ASSERT_NE(comspec, nullptr);  // Windows always sets it
  std::filesystem::create_directory(dir.at("my tools"));
  ASSERT_TRUE(::CopyFileA(comspec, dir.at("my tools\\CMD.EXE").c_str(), TRUE));
  write_file(dir.at("TRELKPER.BAT"), WHO_RUNS);
  for (const std::string& interpreter : {std::string(comspec), dir.at("my tools\\CMD.EXE")}) {
    env.set("COMSPEC", interpreter);
    ::DeleteFileA(dir.at("WHO.TXT").c_str());
    platform::HostPlatform os;
    EXPECT_EQ(os.run_interpreter("TRELKPER"), 0) << interpreter;
    EXPECT_EQ(read_file(dir.at("WHO.TXT")), "[" + dir.path() + "]\r\n") << interpreter;
    // What the batch file made is seen: the cached listing was dropped.
    EXPECT_TRUE(os.find_first("WHO.TXT"));
    EXPECT_TRUE(os.interpreter_is_nt());
  }
}

TEST_F(WindowsHostPlatform, WatchSeesNamesMadeOrMovedInByOtherProcesses) {
  write_file(dir.at("OLD.TXT"), "");
  write_file(dir.at("TRELKPER.BAT"), "@Echo off\r\nEcho x>tkdummy.tk$\r\nRen OLD.TXT MOVED.TXT\r\n");
  platform::HostPlatform os;
  auto watch = os.watch_current_directory();
  ASSERT_EQ(os.run_interpreter("TRELKPER"), 0);
  EXPECT_EQ(watch->appeared("TKDUMMY.TK$"), true);
  EXPECT_EQ(watch->appeared("moved.txt"), true);
  EXPECT_EQ(watch->appeared("OLD.TXT"), false);
  EXPECT_EQ(watch->appeared("TRELKPER.BAT"), false);  // made before the watch began
}

TEST_F(WindowsHostPlatform, WithoutAnInterpreterTheBuiltInOneRuns) {
  env.set("COMSPEC", dir.at("NONE\\COMMAND.COM"));
  env.set("PATH", dir.path());
  write_file(dir.at("TRELKPER.BAT"), WHO_RUNS);
  platform::HostPlatform os;
  EXPECT_EQ(os.run_interpreter("TRELKPER"), 0);
  EXPECT_EQ(read_file(dir.at("WHO.TXT")), "[]\r\n");
  EXPECT_FALSE(os.interpreter_is_nt());  // it follows COMMAND.COM
}

// The lock names the directory by what it is, not by how it is spelled: a
// second run in the same directory reached by its 8.3 name is kept out.
TEST_F(WindowsHostPlatform, TheLockKnowsADirectoryByEverySpelling) {
  const std::string long_dir = dir.at("a directory with a long name");
  ASSERT_TRUE(::CreateDirectoryA(long_dir.c_str(), nullptr));
  char short_dir[MAX_PATH];
  const DWORD n = ::GetShortPathNameA(long_dir.c_str(), short_dir, sizeof short_dir);
  if (n == 0 || n >= sizeof short_dir || _stricmp(short_dir, long_dir.c_str()) == 0)
    GTEST_SKIP() << "no 8.3 names here";
  ASSERT_TRUE(::SetCurrentDirectoryA(long_dir.c_str()));
  platform::HostPlatform first;
  first.set_lock_wait(std::chrono::milliseconds(100));
  auto held = first.lock_directory();
  ASSERT_TRUE(held);
  ASSERT_TRUE(::SetCurrentDirectoryA(short_dir));
  // The other run is another thread: a mutex its owner takes again is its own.
  bool taken = false;
  std::thread other([&] {
    platform::HostPlatform second;
    second.set_lock_wait(std::chrono::milliseconds(100));
    taken = second.lock_directory() != nullptr;
  });
  other.join();
  EXPECT_FALSE(taken) << short_dir;
  ASSERT_TRUE(::SetCurrentDirectoryA(dir.path().c_str()));
}

}  // namespace
