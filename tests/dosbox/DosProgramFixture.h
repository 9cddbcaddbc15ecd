#pragma once
// The fixture of the tests that run DOS programs through the built-in
// interpreter: a project directory with the stand-ins on PATH, its own
// TMPDIR and HOME, and the checks afterwards that no DOSBox, scratch
// directory or file in HOME is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/HostPaths.h"
#include "tests/dosbox/DosboxSupport.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace dostest {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;
using testsupport::dos_text;

// A project directory with the stand-ins on PATH, its own TMPDIR (so that
// the test sees every DOSBox it caused and every scratch directory), and
// the check afterwards that nothing of either is left.
class DosPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(top.path().empty());
    std::string why = dostest::missing_tools();
    if (!why.empty()) GTEST_SKIP() << why;
    tools = top.at("tools");
    ASSERT_TRUE(dostest::build_stand_ins(tools)) << "the stand-in DOS programs did not build";
    project = top.at("project");
    tmp = top.at("tmp");
    fs::create_directories(project);
    fs::create_directories(tmp);
    env.set("TMPDIR", tmp);
    env.set("PATH", tools + ":/usr/bin:/bin");
    env.set("TRELK_DOS_TIMEOUT", "30");
    // The user's own SDL settings must not reach DOSBox (a window, a sound server).
    env.set("SDL_VIDEODRIVER", "no-such-driver");
    home = top.at("home");
    fs::create_directories(home);
    env.set("HOME", home);
    ready = true;
  }

  void TearDown() override {
    if (!ready) return;
    std::vector<int> left = dostest::processes_mentioning(tmp);
    EXPECT_TRUE(left.empty()) << "a DOSBox outlived its run";
    for (int pid : left) ::kill(pid, SIGKILL);  // never left running, even when the test fails
    EXPECT_TRUE(testsupport::names_in(tmp).empty()) << "DOSBox's scratch directory was left behind";
    EXPECT_TRUE(testsupport::names_in(home).empty()) << "DOSBox wrote into the user's home directory";
  }

  // Runs one command line ("COMMAND /C line") in the project directory; the
  // console goes into `console`. The result is the ERRORLEVEL.
  int run(const std::string& line, const std::string& dir = "") {
    fs::path old = fs::current_path();
    fs::current_path(dir.empty() ? project : dir);
    std::string console_path = top.at("console.txt");
    int level;
    {
      testsupport::StdoutToFile to_file(console_path);
      platform::HostPaths paths;
      level = platform::run_builtin_interpreter(paths, line);
    }
    fs::current_path(old);
    console = read_file(console_path).value_or("");
    return level;
  }

  std::string in_project(const std::string& name) const { return project + "/" + name; }

  testsupport::TempDir top;
  testsupport::ScopedEnv env;
  std::string tools, project, tmp, home, console;
  bool ready = false;
};

}  // namespace dostest
