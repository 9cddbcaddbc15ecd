// On a terminal the built-in interpreter numbers the compile steps' banners,
// "[k/N]"; through a pipe the console stays as it was. And a program it
// cannot find is named beside COMMAND.COM's "Bad command or file name".
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
namespace fs = trelk_e2e::fs;

// What a run on a terminal showed (standard output and standard error both
// go to the terminal), and its exit status.
struct TerminalRun {
  int status = -1;
  std::string screen;
};

TerminalRun run_on_terminal(const Scratch& s, const std::vector<std::string>& arguments) {
  TerminalRun result;
  std::vector<std::string> arg_texts{TRELK_EXE};
  arg_texts.insert(arg_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : s.env) env_texts.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  const std::string dir = s.work.string();
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return result;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::alarm(120);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has gone and the terminal is closed
    result.screen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Three C sources compiled by a rule with a host "compiler", linked by nobody (/K-).
struct Project : Scratch {
  Project() {
    write("bin/comp", "#!/bin/sh\necho object > \"$2\"\n");
    fs::permissions(work / "bin/comp", fs::perms::owner_all);
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL", "OBJDIR OBJ\nFEXT .C\nEXT .C\nDOS comp $F$ $DO\\$$FN$.OBJ\nDOS $*$\nENDEXT\nFILE A,B,C\n");
    for (const char* name : {"A.C", "B.C", "C.C"}) write(name, "source\n");
    fs::create_directories(work / "OBJ");
  }
};

TEST(Progress, StepBannersAreNumberedOnATerminalOnly) {
  for (const char* jobs : {"1", "4"}) {
    Project p;
    p.env["TRELK_JOBS"] = jobs;
    const TerminalRun t = run_on_terminal(p, {"proj", "/K-"});
    EXPECT_EQ(t.status, 0) << "jobs " << jobs << "\n" << t.screen;
    // A terminal turns each line end into CR LF.
    for (const char* banner : {"[1/3] --- Compiling: A.C to OBJ\\A.OBJ ---\r\n",
                               "[2/3] --- Compiling: B.C to OBJ\\B.OBJ ---\r\n",
                               "[3/3] --- Compiling: C.C to OBJ\\C.OBJ ---\r\n"})
      EXPECT_NE(t.screen.find(banner), std::string::npos) << "jobs " << jobs << "\n" << t.screen;
    EXPECT_LT(t.screen.find("[1/3]"), t.screen.find("[2/3]")) << t.screen;
    EXPECT_LT(t.screen.find("[2/3]"), t.screen.find("[3/3]")) << t.screen;

    Project piped;
    piped.env["TRELK_JOBS"] = jobs;
    const auto r = piped.run({"proj", "/K-"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\n--- Compiling: A.C to OBJ\\A.OBJ ---\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/3]"), std::string::npos) << "jobs " << jobs << "\n" << r.out;
  }
}

TEST(Progress, AProgramNotFoundIsNamed) {
  for (const char* jobs : {"1", "4"}) {
    Project p;
    p.env["TRELK_JOBS"] = jobs;
    p.write_text("PROJ.TKL", "OBJDIR OBJ\nFEXT .C\nEXT .C\nDOS ccx $F$\nDOS $*$\nENDEXT\nFILE A,B\n");
    const auto r = p.run({"proj", "/K-"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The redirected line holds COMMAND.COM's words; the name comes on standard error.
    EXPECT_NE(p.read("TRELK.OUT").value_or("").find("Bad command or file name"), std::string::npos);
    EXPECT_EQ(r.err, "[TRELK] ccx: no such program along PATH\n[TRELK] ccx: no such program along PATH\n")
        << "jobs " << jobs;
  }
}

}  // namespace
