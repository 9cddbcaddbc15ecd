// What a DOS program shows reaches the console as a DOS user would see it:
// standard error, the BIOS's teletype and write string, video memory (its
// final screen), in the order written; its whole environment up to DOS's
// limit; a key wait stops it; its lines arrive as it writes them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "tests/dosbox/DosProgramFixture.h"

namespace {

using namespace dostest;

struct ScreenCase {
  const char* name;
  std::string line;
  std::string console;      // what the console shows
  std::string trelk_out;    // what TRELK.OUT holds afterwards ("<none>": no file)
};

const ScreenCase SCREEN_CASES[] = {
    {"EveryWayInTheOrderWritten", "SHOW out one err two tty three wstr four out five",
     "one\ntwo\nthree\nfour\nfive\n", "<none>"},
    {"StandardErrorIsNeverRedirected", "SHOW out one err two out three >>.\\TRELK.OUT", "two\n",
     "one\r\nthree\r\n"},
    {"BiosTextBesideARedirectedOutput", "SHOW tty one out two wstr three >>.\\TRELK.OUT", "one\nthree\n",
     "two\r\n"},
    {"VideoMemoryAtTheEndOnce", "SHOW tty shown video direct tty after", "shown\nafter\ndirect\n", "<none>"},
    {"WriteStringsOnOneRowStayOneLine", "SHOW wstr a wstr b", "a\nb\n", "<none>"},
    {"ConOpenedForWritingInOrder", "SHOW out one con two err three >>.\\TRELK.OUT", "two\nthree\n", "one\r\n"},
};

class DosScreen : public DosPrograms, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(DosScreen, ReachesTheConsole) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(run(c.line), 0) << console;
  EXPECT_EQ(console, c.console);
  EXPECT_EQ(read_file(in_project("TRELK.OUT")).value_or("<none>"), c.trelk_out);
}

INSTANTIATE_TEST_SUITE_P(Ways, DosScreen, ::testing::ValuesIn(SCREEN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// 200 lines each way: every one arrives, in order (a screen holds 25).
TEST_F(DosPrograms, TwoHundredLinesEachWayAllArrive) {
  std::string expected;
  for (int k = 1; k <= 200; ++k) expected += "line " + std::to_string(k) + "\n";
  for (const char* way : {"out", "err", "tty"}) {
    SCOPED_TRACE(way);
    EXPECT_EQ(run(std::string("SHOW lines 200 ") + way), 0);
    EXPECT_EQ(console, expected);
  }
}

// A failed compile by a compiler that writes its errors on standard error
// shows them, though its standard output goes into TRELK.OUT.
TEST_F(DosPrograms, CompileErrorsOnStandardErrorAreShown) {
  write_file(in_project("PROJ.TKL"), dos_text("EXT .PRG\nDOS SHOW out Compiling err MAIN.PRG(3):_syntax_error exit 1 "
                                              ">>.\\TRELK.OUT\nDOS $*$\nENDEXT\nFILE MAIN\n"));
  write_file(in_project("MAIN.PRG"), "x\r\n");
  env.set("COMSPEC", std::nullopt);
  std::string command = "cd '" + project + "' && '" + TRELK_EXE + "' proj > '" + top.at("trelk.log") + "' 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  std::string log = read_file(top.at("trelk.log")).value_or("");
  EXPECT_NE(log.find("MAIN.PRG(3):_syntax_error"), std::string::npos) << log;
  EXPECT_NE(log.find("ERRORS FOUND"), std::string::npos) << log;
}

// The environment of a desktop or CI session reaches the program whole; past
// DOS's limit the program is not run, and the console says why.
TEST_F(DosPrograms, EnvironmentUpToDosLimitReachesTheProgram) {
  struct Size {
    int variables;
    bool fits;
  };
  for (Size size : {Size{40, true}, Size{400, false}}) {
    SCOPED_TRACE(size.variables);
    std::vector<std::string> names;
    for (int i = 0; i < size.variables; ++i) {
      names.push_back("BIG" + std::to_string(i));
      env.set(names.back(), std::string(95, 'v'));
    }
    env.set("CLIPPER", "F25");
    int level = run("SHOW out ran envlast");
    if (size.fits) {
      EXPECT_EQ(level, 0) << console;
      // Every variable counted: ours, COMSPEC, PATH, TEMP and TMP; the last is TMP.
      EXPECT_NE(console.find("ran\nTMP="), std::string::npos) << console;
      EXPECT_EQ(run("TOOL env CLIPPER env BIG39 env TEMP"), 0);
      EXPECT_EQ(console.substr(0, 4), "F25\n") << console;
      EXPECT_NE(console.find(std::string(95, 'v') + "\n"), std::string::npos) << console;
    } else {
      EXPECT_EQ(level, 255);
      EXPECT_EQ(console, "Out of environment space\n");
    }
    for (const std::string& n : names) env.set(n, std::nullopt);
  }
}

// Each way of waiting for a key: the prompt, then the reason, and ERRORLEVEL
// 255 long before the time limit.
TEST_F(DosPrograms, KeyWaitIsStoppedAtOnce) {
  env.set("TRELK_DOS_TIMEOUT", "60");
  for (const char* way : {"int16", "01", "07", "08", "0c", "con"}) {
    SCOPED_TRACE(way);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(std::string("SHOW out begun key ") + way + " >>.\\TRELK.OUT"), 255);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(console, "[TRELK] SHOW.COM waits for a key; DOS programs run here without a keyboard.\n");
    EXPECT_EQ(read_file(in_project("TRELK.OUT")).value_or("<none>"), "begun\r\nPress any key");
    fs::remove(in_project("TRELK.OUT"));
  }
  // On the console the prompt comes first, on a line of its own.
  EXPECT_EQ(run("SHOW key 08"), 255);
  EXPECT_EQ(console, "Press any key\n[TRELK] SHOW.COM waits for a key; DOS programs run here without a keyboard.\n");
  // A key read from the line's "<" file is no wait.
  write_file(in_project("KEYS.TXT"), "y");
  EXPECT_EQ(run("SHOW key 08 <KEYS.TXT"), 0) << console;
  EXPECT_EQ(console, "Press any key\nkey read\n");
}

// Lines written one per timer tick (55 ms) arrive as they are written, not
// in one lump at the end.
TEST_F(DosPrograms, LinesArriveAsTheyAreWritten) {
  env.set("TRELK_DOS_TIMEOUT", "300");  // DOSBox's clock is slow on a loaded machine
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  fs::current_path(project);
  auto started = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    platform::HostPaths paths;
    ::_exit(platform::run_builtin_interpreter(paths, "SHOW trickle 20"));
  }
  ASSERT_GT(pid, 0);
  ::close(pipe_fds[1]);
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> arrivals;
  std::string text;
  char buf[256];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < got; ++i)
      if (buf[i] == '\n') arrivals.push_back(Clock::now());
    text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(arrivals.size(), 20u) << text;
  // 20 ticks take 1.1 s (longer on a loaded machine, whose load slows
  // DOSBox's clock too); lumps would bring the lines together at the end.
  // Arriving as written, they spread over most of the run.
  auto spread = arrivals.back() - arrivals.front();
  EXPECT_GT(spread, std::chrono::milliseconds(600));
  EXPECT_GT(spread * 10, (arrivals.back() - started) * 6);
}

}  // namespace

namespace {

using namespace dostest;

// Compile steps whose programs are DOS programs run side by side with
// TRELK_JOBS: each DOSBox has a TEMP of its own, so a tool with a fixed
// work file there is not clobbered, and the console, TRELK.OUT and the
// files left are those of a serial run.
TEST_F(DosPrograms, StepsSideBySideLeaveWhatASerialRunLeaves) {
  const std::vector<std::string> sources = {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON", "ZETA"};
  auto build = [&](const char* jobs) {
    std::string dir = top.at("work");  // the same for both runs: the console names it
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string tkl = "EXT .PRG\nDOS SHOW err $FN$ temp $FN$ >>.\\TRELK.OUT\nDOS TOOL touch $FN$.OBJ\nENDEXT\n";
    for (const std::string& s : sources) {
      tkl += "FILE " + s + "\n";
      write_file(dir + "/" + s + ".PRG", "x\r\n");
    }
    write_file(dir + "/PROJ.TKL", dos_text(tkl));
    env.set("COMSPEC", std::nullopt);
    env.set("TEMP", "C:\\SHARED");  // one TEMP for all, as a user's session has
    env.set("TRELK_JOBS", jobs);
    std::string log = top.at(std::string("log") + jobs);
    std::string command = "cd '" + dir + "' && '" + TRELK_EXE + "' proj /K- > '" + log + "' 2>&1";
    int status = std::system(command.c_str());
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path().string()).value_or("");
    return std::make_tuple(status, read_file(log).value_or(""), files);
  };
  auto [serial_status, serial_log, serial_files] = build("1");
  auto [parallel_status, parallel_log, parallel_files] = build("4");
  EXPECT_EQ(serial_status, 0) << serial_log;
  EXPECT_EQ(parallel_status, serial_status);
  EXPECT_EQ(parallel_log, serial_log);
  EXPECT_EQ(parallel_files, serial_files);
  for (const std::string& s : sources) EXPECT_NE(serial_log.find(s + "\n"), std::string::npos) << serial_log;
  EXPECT_EQ(serial_files.count("ALPHA.OBJ"), 1u);
}

}  // namespace

namespace {

using namespace dostest;

// A program the DOS program starts itself (EXEC) gets the same launcher's
// care: its exit code comes back to its parent, and its key wait stops the
// whole chain.
TEST_F(DosPrograms, ChildProgramsOfADosProgram) {
  fs::copy_file(tools + "/TOOL.COM", in_project("TOOL.COM"));
  fs::copy_file(tools + "/SHOW.COM", in_project("CHILD.COM"));
  EXPECT_EQ(run("SHOW run TOOL.COM exit 7 out after"), 0) << console;
  EXPECT_EQ(console, "child 7\n");
  EXPECT_EQ(run("SHOW run CHILD.COM err from_child key int16"), 255);
  EXPECT_EQ(console, "from_child\nPress any key\n"
                     "[TRELK] SHOW.COM waits for a key; DOS programs run here without a keyboard.\n");
}

}  // namespace
