// Compile steps run side by side (TRELK_JOBS) against the same batch file run
// one line at a time: console output, exit status and every file left must
// be the same, whatever order the programs finish in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/batch/BatchInterpreter.h"
#include "platform/CompileSteps.h"
#include "platform/StepSink.h"
#include "platform/host/HostPaths.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Stand-in programs, on PATH.
const std::map<std::string, std::string> STAND_INS = {
    // slow SECONDS CODE NAME: waits, writes NAME to standard output and error, makes NAME.OBJ unless it fails.
    {"slow", "#!/bin/sh\nsleep $1\necho \"out $3\"\necho \"err $3\" >&2\n"
             "[ \"$2\" = 0 ] && echo \"$3\" > \"$3.OBJ\"\nexit $2\n"},
    // envshow: the variable FOO as a program sees it.
    {"envshow", "#!/bin/sh\necho \"FOO=$FOO\"\n"},
    // meet A B: makes A, then waits up to 20 s for B; fails when B never comes.
    {"meet", "#!/bin/sh\n: > \"$1\"\nn=0\nwhile [ ! -e \"$2\" ]; do\n"
             "  n=$((n+1)); [ $n -gt 400 ] && { echo \"no $2\"; exit 1; }\n  sleep 0.05\ndone\necho \"met $2\"\n"},
};

// A step as TRELK writes one: the spacer, a banner, the compile line and the marker line.
std::string step(const std::string& name, const std::string& seconds, int code) {
  return "Echo \b\nEcho --- Compiling: " + name + " ---\nslow " + seconds + " " + std::to_string(code) + " " +
         name + " >>.\\TRELK.OUT\nIf ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";
}

const std::string TRAILER =
    "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\nEcho --- Linking ---\nslow 0 0 LINKED >>.\\TRELK.OUT\n:TRELKEND\n"
    "If Exist .\\TRELK.OUT Type TRELK.OUT\n"
    "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
    "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n";

// The steps of a batch text: blocks of lines that start at each spacer line
// up to a line marked "::end" (left out of the step) or the next spacer.
platform::CompileSteps steps_of(const std::string& text) {
  platform::CompileSteps out;
  std::size_t line = 0;
  bool open = false;
  for (std::size_t at = 0; at < text.size(); ++line) {
    std::size_t end = text.find('\n', at);
    std::string l = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (l == "Echo \b") {
      if (open) out.back().last = line - 1;
      out.push_back({line, line});
      open = true;
    } else if (open && (l == "::end" || l.rfind("If Exist .\\TKDUMMY", 0) == 0)) {
      out.back().last = line - 1;
      open = false;
    }
  }
  if (open) out.back().last = line - 1;
  return out;
}

struct Outcome {
  int status = 0;
  std::string console;  // standard output
  std::string errors;   // standard error
  Files files;
  platform::StepReports reports;  // what the interpreter saw of each step
};

class ParallelSteps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

  // Runs the batch text as T.BAT in a fresh directory with the given jobs.
  Outcome run(const std::string& name, const std::string& text, const Files& before, const char* jobs,
              platform::StepSink* sink = nullptr) {
    std::string here = dir.at(name);
    for (const auto& [stand_in, script] : STAND_INS) {
      write_file(dir.at("bin/" + stand_in), script);
      ::chmod(dir.at("bin/" + stand_in).c_str(), 0755);
    }
    fs::create_directories(here);
    for (const auto& [file, bytes] : before) write_file(here + "/" + file, bytes);
    std::string dos;
    for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_file(here + "/T.BAT", dos);
    env.set("PATH", dir.at("bin") + ":/usr/bin:/bin");
    env.set("FOO", std::nullopt);
    env.set("TRELK_JOBS", jobs ? std::optional<std::string>(jobs) : std::nullopt);
    fs::current_path(here);
    Outcome o;
    std::string capture = dir.at(name + ".console");
    std::string errors = dir.at(name + ".errors");
    {
      testsupport::StdoutToFile to_files(capture, errors);
      platform::HostPaths paths;
      o.status = platform::run_builtin_interpreter(paths, "T", steps_of(text), o.reports, sink);
    }
    fs::current_path(dir.path());
    o.console = read_file(capture).value_or("");
    o.errors = read_file(errors).value_or("");
    for (std::size_t at; (at = o.console.find(here)) != std::string::npos;) o.console.replace(at, here.size(), "{DIR}");
    for (const auto& e : fs::recursive_directory_iterator(here))
      if (e.is_regular_file()) o.files[fs::relative(e.path(), here).string()] = read_file(e.path().string()).value_or("");
    return o;
  }

  // Runs the text once serially and once with four jobs: both must agree.
  Outcome same_both_ways(const std::string& text, const Files& before = {}) {
    Outcome serial = run("serial", text, before, nullptr);
    Outcome parallel = run("parallel", text, before, "4");
    EXPECT_EQ(parallel.console, serial.console);
    EXPECT_EQ(parallel.errors, serial.errors);
    EXPECT_EQ(parallel.status, serial.status);
    EXPECT_EQ(parallel.files, serial.files);
    EXPECT_EQ(parallel.reports, serial.reports);
    return serial;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
};

const Files MARKER = {{"TKDUMM.TK$", ""}};

TEST_F(ParallelSteps, OutputInTheFilesOrderWhicheverStepFinishesFirst) {
  // Later steps finish first; a step's program writes to the console too.
  std::string text = "@Echo off\n" + step("A", "0.4", 0) + step("B", "0.2", 0) + step("C", "0", 0) +
                     "Echo \b\nEcho --- Compiling: D ---\nslow 0.1 0 D\n" + TRAILER;
  Outcome o = same_both_ways(text, MARKER);
  EXPECT_EQ(o.files.at("TRELK.OUT"), "out A\nout B\nout C\nout LINKED\n");
  EXPECT_EQ(o.console, "\n--- Compiling: A ---\n\n--- Compiling: B ---\n\n--- Compiling: C ---\n\n"
                       "--- Compiling: D ---\nout D\n--- Linking ---\nout A\nout B\nout C\nout LINKED\n");
  EXPECT_EQ(o.errors, "err A\nerr B\nerr C\nerr D\nerr LINKED\n");
}

TEST_F(ParallelSteps, AFailedStepRaisesTheMarkerAndTheLinkIsSkipped) {
  std::string text = "@Echo off\n" + step("A", "0.2", 0) + step("B", "0", 1) + step("C", "0.1", 0) + TRAILER;
  Outcome o = same_both_ways(text, MARKER);
  EXPECT_EQ(o.files.at("TRELK.OUT"), "out A\nout B\nout C\n");
  EXPECT_EQ(o.files.count("B.OBJ"), 0u);
  EXPECT_NE(o.console.find("ERRORS FOUND"), std::string::npos);
}

TEST_F(ParallelSteps, StepsThatChangeWhatOthersSeeRunAlone) {
  // Set, Cd and Goto in a step; the next step sees what they did, as in a serial run.
  std::string text = "@Echo off\n" + step("A", "0.2", 0) +
                     "Echo \b\nSet FOO=from-b\n" + step("C", "0", 0) + "Echo \b\nenvshow\n" +
                     "Echo \b\nMd SUB\nCd SUB\nslow 0 0 INSUB\nCd ..\n" + step("E", "0", 0) +
                     "Echo \b\nGoto skip\nEcho never\n:skip\nEcho after the jump\n" + step("G", "0", 0) + TRAILER;
  Outcome o = same_both_ways(text, MARKER);
  EXPECT_NE(o.console.find("FOO=from-b"), std::string::npos) << o.console;
  EXPECT_EQ(o.files.count("SUB/INSUB.OBJ"), 1u);
  EXPECT_EQ(o.console.find("never"), std::string::npos);
}

TEST_F(ParallelSteps, LinesBetweenStepsWaitForEveryStepBeforeThem) {
  // The copy line belongs to no step: it runs once A and B are done, before C.
  std::string text = "@Echo off\n" + step("A", "0.3", 0) + step("B", "0", 0) + "::end\nCopy A.OBJ COPIED.OBJ >NUL\n" +
                     "Echo \b\nIf Exist COPIED.OBJ Echo copy there\n" + step("C", "0", 3) +
                     "::end\nIf ERRORLEVEL 3 Echo the last step's level\n" + TRAILER;
  Outcome o = same_both_ways(text, MARKER);
  EXPECT_NE(o.console.find("copy there"), std::string::npos) << o.console;
  EXPECT_NE(o.console.find("the last step's level"), std::string::npos) << o.console;
}

TEST_F(ParallelSteps, EchoedLinesStayWithTheirStep) {
  std::string text = "Echo on\n" + step("A", "0.2", 0) + step("B", "0", 0) + TRAILER;
  Outcome o = same_both_ways(text, MARKER);
  EXPECT_NE(o.console.find("{DIR}>slow 0 0 B >>.\\TRELK.OUT\n"), std::string::npos) << o.console;
}

TEST_F(ParallelSteps, StepsRunAtTheSameTime) {
  // Each step's program waits for the other's: one at a time, neither could end well.
  std::string text = "@Echo off\nEcho \b\nmeet ONE TWO\nEcho \b\nmeet TWO ONE\n";
  Outcome o = run("parallel", text, {}, "2");
  EXPECT_EQ(o.console, "\nmet TWO\n\nmet ONE\n");
}

TEST_F(ParallelSteps, TheJobCountIsANumberOrOne) {
  struct Case {
    const char* value;
    int jobs;
  } cases[] = {{nullptr, 1}, {"", 1}, {"1", 1}, {"0", 1}, {"15", 15}, {"-3", 1}, {"4x", 1}, {"99999999999", 256}};
  for (const Case& c : cases) {
    env.set("TRELK_JOBS", c.value ? std::optional<std::string>(c.value) : std::nullopt);
    EXPECT_EQ(platform::jobs_from_environment(), c.jobs) << (c.value ? c.value : "unset");
  }
}

// The interpreter tells of each step whether it started, finished and
// raised the marker, one way as the other: a failed step is told apart from
// the good ones around it, also once the marker is there already; a batch
// program run without CALL ends the batch file inside its step, and the
// steps behind it never start.
TEST_F(ParallelSteps, EachStepIsReportedOn) {
  using platform::StepReport;
  const std::string failing = "@Echo off\n" + step("A", "0.2", 0) + step("B", "0", 2) + step("C", "0.1", 3) +
                              step("D", "0", 0) + TRAILER;
  Outcome o = same_both_ways(failing, MARKER);
  EXPECT_EQ(o.reports, (platform::StepReports{StepReport{true, true, false}, StepReport{true, true, true},
                                              StepReport{true, true, true}, StepReport{true, true, false}}));

  const std::string chained = "@Echo off\n" + step("A", "0", 0) +
                              "Echo \b\nEcho --- Compiling: B ---\nCHAIN.BAT\nIf ERRORLEVEL 1 Copy .\\TKDUMM.TK$ "
                              ".\\TKDUMMY.TK$ >NUL:\n" +
                              step("C", "0", 0) + TRAILER;
  o = same_both_ways(chained, {{"TKDUMM.TK$", ""}, {"CHAIN.BAT", "Echo chained\r\n"}});
  EXPECT_EQ(o.reports,
            (platform::StepReports{StepReport{true, true, false}, StepReport{true, false, false}, StepReport{}}));
  EXPECT_EQ(o.files.count("LINKED.OBJ"), 0u) << "the link never ran";
}

// What a sink was told of one step, and what the directory held just then.
struct Told {
  std::size_t step;
  bool raised;
  bool object_whole;  // the step's NAME.OBJ was there, with its whole text
  bool linked;        // the link behind every step had run already
  friend bool operator==(const Told&, const Told&) = default;
};

// Notes each step it is told of, looking at the directory at that moment.
class RecordingSink : public platform::StepSink {
 public:
  explicit RecordingSink(std::string names) : names_(std::move(names)) {}
  void step_finished(std::size_t step, const platform::StepReport& report) override {
    const std::string name(1, step < names_.size() ? names_[step] : '?');
    told.push_back({step, report.raised_marker, read_file(name + ".OBJ").value_or("") == name + "\n",
                    fs::exists("LINKED.OBJ")});
  }
  std::vector<Told> told;

 private:
  std::string names_;  // the step's name letter, by step
};

// The sink hears of each step the moment it finishes, while the batch file
// goes on (its object there, the link not yet run): serially in the file's
// order, side by side in the order the steps end; a failed step is told
// with its marker, one the batch file never finished is not told at all.
TEST_F(ParallelSteps, EachStepIsToldTheMomentItFinishes) {
  const std::string text = "@Echo off\n" + step("A", "0.4", 0) + step("B", "0.2", 1) + step("C", "0", 0) +
                           "Echo \b\nEcho --- Compiling: D ---\nCHAIN.BAT\n" + TRAILER;
  const Files before = {{"TKDUMM.TK$", ""}, {"CHAIN.BAT", "Echo chained\r\n"}};
  const struct {
    const char* jobs;
    std::vector<Told> told;
  } cases[] = {
      {nullptr, {{0, false, true, false}, {1, true, false, false}, {2, false, true, false}}},
      {"4", {{2, false, true, false}, {1, true, false, false}, {0, false, true, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobs ? c.jobs : "serial");
    RecordingSink sink("ABCD");
    run(c.jobs ? "parallel" : "serial", text, before, c.jobs, &sink);
    EXPECT_EQ(sink.told, c.told);
  }
}

}  // namespace
