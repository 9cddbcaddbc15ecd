// The host platform and the built-in interpreter under faults a user's
// machine shows: symbolic links under TRELK's own names, a disk that fills
// up, a batch file that grows its environment without end, a second run in
// the directory, an interrupt while the interpreter runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/ChildProcesses.h"
#include "platform/host/HostDirectoryLock.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostPlatform.h"
#include "platform/batch/Environment.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

bool is_symlink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists_on_disk(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

using testsupport::dos_text;

class HostFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    env.set("COMSPEC", std::nullopt);
    env.set("PATH", "/usr/bin:/bin");
    std::filesystem::create_directory(dir.at("elsewhere"));
  }

  // Runs T.BAT through the built-in interpreter, its console thrown away.
  int run_batch(const std::string& text) {
    write_file(dir.at("T.BAT"), dos_text(text));
    testsupport::StdoutToFile to_file("/dev/null");
    platform::HostPaths paths;
    return platform::run_builtin_interpreter(paths, "T");
  }

  // Runs the batch file in a child process whose files may not grow beyond
  // `limit` bytes: the host's way of showing a full disk to one program.
  int run_batch_on_full_disk(const std::string& text, rlim_t limit) {
    write_file(dir.at("T.BAT"), dos_text(text));
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails as on a full disk
      struct rlimit rl = {limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, 1);
      platform::HostPaths paths;
      ::_exit(platform::run_builtin_interpreter(paths, "T") & 0xFF);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

// TRELK's temporaries, each planted as a link to a file outside and as a
// dangling link: creating the temporary never writes through the link.
TEST_F(HostFaults, TemporariesAreCreatedFreshNeverThroughALink) {
  for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TRELKPER.CLP"}) {
    SCOPED_TRACE(name);
    std::string victim = dir.at("elsewhere/victim.txt");
    std::string dangling = dir.at("elsewhere/made-through-link.txt");
    write_file(victim, "precious\n");
    for (const std::string& target : {victim, dangling}) {
      std::filesystem::remove(dir.at(name));
      std::filesystem::create_symlink(target, dir.at(name));
      platform::HostPlatform os;
      auto writer = os.create(name);
      ASSERT_TRUE(writer);
      writer->write("ours\n");
      EXPECT_TRUE(writer->close());
      EXPECT_FALSE(is_symlink(dir.at(name)));
      EXPECT_EQ(read_file(dir.at(name)).value_or(""), "ours\r\n");
    }
    EXPECT_EQ(read_file(victim).value_or(""), "precious\n");
    EXPECT_FALSE(exists_on_disk(dangling));
    std::filesystem::remove(dir.at(name));
  }
}

TEST_F(HostFaults, CreateStillRefusesADirectoryOfThatName) {
  std::filesystem::create_directory(dir.at("TRELKPER.BAT"));
  platform::HostPlatform os;
  EXPECT_FALSE(os.create("TRELKPER.BAT"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("TRELKPER.BAT")));
}

// A dangling link is no file to find-first, yet one under TRELK's own names
// must go when TRELK removes the name; a user's dangling link stays.
TEST_F(HostFaults, RemoveTakesADanglingLinkOnlyUnderOwnNames) {
  std::filesystem::create_symlink(dir.at("elsewhere/none"), dir.at("TRELK.OUT"));
  std::filesystem::create_symlink(dir.at("elsewhere/none"), dir.at("USER.LNK"));
  platform::HostPlatform os;
  EXPECT_TRUE(os.remove("TRELK.OUT"));
  EXPECT_FALSE(exists_on_disk(dir.at("TRELK.OUT")));
  EXPECT_FALSE(os.remove("USER.LNK"));
  EXPECT_TRUE(is_symlink(dir.at("USER.LNK")));
}

// The built-in interpreter's redirections and Copy onto TRELK's own names,
// planted as links: the link is replaced, its target never written.
TEST_F(HostFaults, InterpreterNeverWritesOwnNamesThroughALink) {
  write_file(dir.at("TKDUMM.TK$"), "dummy file\r\n");
  write_file(dir.at("elsewhere/victim.txt"), "precious\n");
  std::filesystem::create_symlink(dir.at("elsewhere/victim.txt"), dir.at("TRELK.OUT"));
  std::filesystem::create_symlink(dir.at("elsewhere/victim.txt"), dir.at("TRELKPER.TXT"));
  std::filesystem::create_symlink(dir.at("elsewhere/dangling.txt"), dir.at("TKDUMMY.TK$"));
  run_batch(
      "@Echo off\n"
      "Echo appended>>TRELK.OUT\n"
      "Echo replaced>TRELKPER.TXT\n"
      "Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n");
  EXPECT_EQ(read_file(dir.at("elsewhere/victim.txt")).value_or(""), "precious\n");
  EXPECT_FALSE(exists_on_disk(dir.at("elsewhere/dangling.txt")));
  EXPECT_EQ(read_file(dir.at("TRELK.OUT")).value_or(""), "appended\r\n");
  EXPECT_EQ(read_file(dir.at("TRELKPER.TXT")).value_or(""), "replaced\r\n");
  EXPECT_EQ(read_file(dir.at("TKDUMMY.TK$")).value_or(""), "dummy file\r\n");
  for (const char* name : {"TRELK.OUT", "TRELKPER.TXT", "TKDUMMY.TK$"}) EXPECT_FALSE(is_symlink(dir.at(name))) << name;
}

// A Copy that fills the disk leaves no partial target, and If Exist tells
// what the disk holds; a copy combined onto a user's file keeps what it held.
TEST_F(HostFaults, CopyOntoAFullDiskLeavesNoPartialTarget) {
  write_file(dir.at("BIG.DAT"), std::string(20000, 'x'));
  write_file(dir.at("USER.TXT"), "user text\r\n");
  int status = run_batch_on_full_disk(
      "@Echo off\n"
      "Copy BIG.DAT TKDUMMY.TK$ >COPY1.TXT\n"
      "If Exist TKDUMMY.TK$ Echo present>SEEN.TXT\n"
      "If Not Exist TKDUMMY.TK$ Echo absent>SEEN.TXT\n"
      "Copy BIG.DAT COPY.DAT >COPY2.TXT\n"
      "Copy USER.TXT+BIG.DAT USER.TXT >COPY3.TXT\n",
      8192);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists_on_disk(dir.at("TKDUMMY.TK$")));
  EXPECT_EQ(read_file(dir.at("SEEN.TXT")).value_or(""), "absent\r\n");
  EXPECT_FALSE(exists_on_disk(dir.at("COPY.DAT")));
  EXPECT_EQ(read_file(dir.at("USER.TXT")).value_or(""), "user text\r\n");
  for (const char* report : {"COPY1.TXT", "COPY2.TXT", "COPY3.TXT"})
    EXPECT_NE(read_file(dir.at(report)).value_or("").find("File creation error"), std::string::npos) << report;
}

// COMMAND.COM's environment has a fixed room; a Set beyond it is refused
// with its message instead of growing without bound.
TEST_F(HostFaults, SetBeyondTheEnvironmentsRoomIsRefused) {
  std::string batch = "@Echo off\nSet X=0123456789abcdef\n";
  for (int i = 0; i < 20; ++i) batch += "Set X=%X%%X%\n";  // 16 bytes doubled 20 times: 16 MB
  batch += "Set Y=small\nEcho %Y%>Y.TXT\n";
  write_file(dir.at("T.BAT"), dos_text(batch));
  std::string console = dir.path() + ".console";
  {
    testsupport::StdoutToFile to_file(console);
    platform::HostPaths paths;
    platform::run_builtin_interpreter(paths, "T");
  }
  std::string shown = read_file(console).value_or("");
  std::remove(console.c_str());
  EXPECT_NE(shown.find("Out of environment space"), std::string::npos);
  EXPECT_EQ(read_file(dir.at("Y.TXT")).value_or(""), "small\r\n");
}

TEST(InterpreterEnvironment, GrowsWithinItsRoomAndShrinksAlways) {
  platform::batch::Environment env;
  const std::size_t room = platform::batch::Environment::GROWTH;
  EXPECT_TRUE(env.set("A", std::string(room / 2, 'a')));
  EXPECT_FALSE(env.set("B", std::string(room / 2, 'b')));
  EXPECT_FALSE(env.get("B"));
  EXPECT_TRUE(env.set("A", "short"));
  EXPECT_TRUE(env.set("B", std::string(room / 2, 'b')));
  EXPECT_FALSE(env.set("B", std::string(room, 'b')));
  EXPECT_EQ(env.get("B")->size(), room / 2);
  EXPECT_TRUE(env.set("B", ""));
  EXPECT_EQ(env.size(), std::string("A=short").size() + 1);
}

// The lock on the directory: a second taker waits, then gives up; the
// holder's children do not keep it.
TEST_F(HostFaults, DirectoryLockKeepsASecondRunOut) {
  auto first = platform::HostDirectoryLock::take(std::chrono::milliseconds(0));
  ASSERT_TRUE(first);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::HostDirectoryLock::take(std::chrono::milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(started[1]);
  char byte;
  while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);  // end of file: the child has run exec
  first.reset();
  EXPECT_TRUE(platform::HostDirectoryLock::take(std::chrono::milliseconds(0)));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(HostFaults, DirectoryLockWaitsForARunThatEnds) {
  std::fflush(stdout);
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = ::open(".", O_RDONLY | O_DIRECTORY);
    ::flock(fd, LOCK_EX);
    ::usleep(300 * 1000);
    ::_exit(0);
  }
  ::usleep(100 * 1000);
  EXPECT_TRUE(platform::HostDirectoryLock::take(std::chrono::milliseconds(3000)));
  ::waitpid(holder, nullptr, 0);
}

// The COMSPEC interpreter runs in a process group of its own, registered:
// an interrupt passed on reaches it and the program it runs, and nothing outlives it.
TEST_F(HostFaults, ComspecInterpreterGetsThePassedOnSignal) {
  write_file(dir.at("comspec.sh"),
             "#!/bin/sh\n"
             "cut -d' ' -f5 /proc/$$/stat > pgid.txt\n"
             "sleep 30 &\n"
             "echo $! > sleeper.txt\n"
             "echo $$ > pid.txt\n"
             "wait\n");
  ASSERT_EQ(::chmod(dir.at("comspec.sh").c_str(), 0755), 0);
  env.set("COMSPEC", dir.at("comspec.sh"));
  std::thread interrupter([&] {
    for (int i = 0; i < 500 && !read_file(dir.at("pid.txt")); ++i) ::usleep(10 * 1000);
    ::usleep(50 * 1000);
    platform::signal_children(SIGTERM);
  });
  platform::HostPlatform os;
  auto start = std::chrono::steady_clock::now();
  int result = os.run_interpreter("TRELKPER");
  interrupter.join();
  EXPECT_EQ(result, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  std::string pid = read_file(dir.at("pid.txt")).value_or("?");
  EXPECT_EQ(read_file(dir.at("pgid.txt")).value_or("!"), pid);
  int sleeper = std::stoi(read_file(dir.at("sleeper.txt")).value_or("0"));
  ASSERT_GT(sleeper, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // A zombie nobody reaps yet (no init in a container) has ended all the same.
    std::string stat = read_file("/proc/" + std::to_string(sleeper) + "/stat").value_or("");
    std::size_t paren = stat.rfind(')');
    gone = ::kill(sleeper, 0) != 0 || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z");
    if (!gone) ::usleep(10 * 1000);
  }
  EXPECT_TRUE(gone) << "the program the interpreter ran outlived it";
  if (!gone) ::kill(sleeper, SIGKILL);
}

}  // namespace
