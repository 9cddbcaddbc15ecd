// Starting host programs: how a file is executed, what a child gets, and the
// process group it runs in, so that a signal ending TRELK can reach it.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/host/ChildProcesses.h"
#include "platform/batch/Environment.h"
#include "platform/batch/HostProgram.h"
#include "tests/support/TempDir.h"

namespace {

using platform::batch::Environment;
using platform::batch::ProgramStreams;
using platform::batch::run_host_program;
using platform::batch::start_host_program;
using platform::batch::wait_host_program;

class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

  // Writes an executable file and gives its absolute path.
  std::string make(const std::string& name, const std::string& text, mode_t mode = 0755) {
    testsupport::write_file(dir.at(name), text);
    EXPECT_EQ(::chmod(dir.at(name).c_str(), mode), 0);
    return dir.at(name);
  }

  // Runs a program with its output in OUT.TXT; the exit code, or -1 when it did not start.
  int run(const std::string& path, const std::vector<std::string>& args) {
    int fd = ::open(dir.at("OUT.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto r = run_host_program(path, args, Environment::from_host(), -1, fd, false);
    ::close(fd);
    return r.started ? r.exit_code : -1;
  }
  std::string output() { return testsupport::read_file(dir.at("OUT.TXT")).value_or("<none>"); }

  testsupport::TempDir dir;
};

TEST_F(HostProgram, HowEachKindOfFileIsExecuted) {
  struct Case {
    const char* name;
    const char* text;
    int code;             // -1: not started
    const char* output;
  } cases[] = {
      {"withhash", "#!/bin/sh\necho \"hash $1\"\nexit 3\n", 3, "hash a b\n"},
      {"nohash", "echo \"shell $1\"\nexit 4\n", 4, "shell a b\n"},
      {"NOHASH.COM", "echo never\n", -1, ""},
      {"NOHASH.EXE", "echo never\n", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(make(c.name, c.text), {"a b"}), c.code);
    EXPECT_EQ(output(), c.output);
  }
  EXPECT_EQ(run(dir.at("missing"), {}), -1);
  EXPECT_EQ(run(make("notexec", "#!/bin/sh\necho x\n", 0644), {}), -1);
}

TEST_F(HostProgram, ChildLeadsItsOwnProcessGroupWithDefaultSignals) {
  // The child prints its process group and its ignored-signal mask: a
  // signal TRELK ignores must not stay ignored in the programs it starts.
  std::string path = make("who", "#!/bin/sh\nps -o pgid= -p $$ | tr -d ' '\n"
                                 "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status\n");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_pipe;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  EXPECT_EQ(run(path, {}), 0);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  std::string out = output();
  std::size_t nl = out.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_NE(std::stoi(out.substr(0, nl)), static_cast<int>(::getpgrp()));
  unsigned long long ignored = std::stoull(out.substr(nl + 1), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out;
}

TEST_F(HostProgram, RunningChildGetsTheSignalPassedOn) {
  std::string path = make("sleeper", "#!/bin/sh\nsleep 30 &\nwait\n");
  ProgramStreams streams;
  auto started = start_host_program(path, {}, Environment::from_host(), streams);
  ASSERT_GT(started.pid, 0);
  EXPECT_EQ(::getpgid(started.pid), started.pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto t0 = std::chrono::steady_clock::now();
  platform::signal_children(SIGTERM);
  auto r = wait_host_program(started);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

TEST_F(HostProgram, AProgramThatReadsTheConsoleGetsTheTerminal) {
  // A session of its own on a pseudo-terminal, as an interactive TRELK would
  // have; the program, in its own process group, reads a line typed there.
  std::string reader = make("reader", "#!/bin/sh\nread line\necho \"got $line\"\n");
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string slave = ::ptsname(master);
  std::string out = dir.at("OUT.TXT");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);  // a program left stopped for good would hang the test
    ::setsid();
    int tty = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    if (tty < 0) ::_exit(100);
    ::dup2(tty, 0);
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto r = run_host_program(reader, {}, Environment::from_host(), -1, fd, false);
    // The terminal is back with this process once the program ended.
    ::_exit(r.started && r.exit_code == 0 && ::tcgetpgrp(0) == ::getpgrp() ? 0 : 101);
  }
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::write(master, "hello\n", 6), 6);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(output(), "got hello\n");
}

}  // namespace
