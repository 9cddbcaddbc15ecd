// Whole runs on the in-memory DOS under faults: each platform call of a run
// failing once in turn, a write or close that loses data, an interrupt while
// the batch file runs, a second run holding the directory, a stale error
// marker, a Ctrl-Z in a macro's value.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;
using Files = std::map<std::string, std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A project that uses every kind of file a run touches: sources in and
// outside the current directory, an up-to-date object, a CLP group with a
// member to copy in, a library, an include file, a DOS line with an
// environment macro, a conditional line, and the TRELK.OUT of an earlier run.
struct FaultProject : MemoryRun {
  FaultProject() {
    os.add_file("PROJ.TKL", MemoryRun::crlf("LINKER PLINK86 @$F$\n"
                                            "OBJDIR OBJ\n"
                                            "FPATH SRC\n"
                                            "{FILE MAIN\n"
                                            "INC DEFS.H\n"
                                            "DOS compile $FN$ for $%WHO$\n"
                                            "}\n"
                                            "FILE UTIL\n"
                                            "CLP APP\n"
                                            "FILE A,B\n"
                                            "ENDCLP\n"
                                            "/IFNDEF NEVER\n"
                                            "LIBRARY TOOLS\n"
                                            "/ENDIF\n"));
    os.add_file("MAIN.PRG", "main");
    os.add_file("DEFS.H", "defs");
    os.add_file("SRC\\UTIL.PRG", "util");
    os.add_file("A.PRG", "a");
    os.add_file("SRC\\B.PRG", "b");
    os.add_file("TOOLS.LIB", "lib");
    os.add_file("TRELK.OUT", "earlier run");
    os.add_directory("SRC");
    os.add_directory("OBJ");
    os.tick(5);
    os.add_file("OBJ\\UTIL.OBJ", "util object");
    os.set_env("WHO", "me");
  }
};

// What a whole run with call number n failing (0: none) did and left.
struct FaultOutcome {
  int status = -1;
  bool ran = false;
  std::string bat, lnk, console, failed_call;
  Files before, after;
  bool locked = false;
  long calls = 0;
};

FaultOutcome run_with_fault(long n) {
  FaultProject p;
  FaultOutcome o;
  for (const auto& [name, file] : p.os.files) o.before[name] = file.contents;
  p.os.fail_call = n;
  o.status = p.run({"PROJ"});
  o.ran = p.ran;
  o.bat = p.bat;
  o.lnk = p.lnk;
  o.console = p.os.console;
  o.failed_call = p.os.failed_call;
  for (const auto& [name, file] : p.os.files) o.after[name] = file.contents;
  o.locked = p.os.directory_locked;
  o.calls = p.os.calls;
  return o;
}

TEST(RunFaults, EachPlatformCallFailingOnceLosesNothingAndIsNeverTakenForSuccess) {
  const FaultOutcome clean = run_with_fault(0);
  ASSERT_EQ(clean.status, 0) << clean.console;
  ASSERT_TRUE(clean.ran);
  int calls = 0;
  for (long n = 1; n <= clean.calls; ++n) {
    const FaultOutcome o = run_with_fault(n);
    if (o.failed_call.empty()) continue;  // a call that fails of itself anyway
    ++calls;
    SCOPED_TRACE(std::to_string(n) + ": " + o.failed_call);
    EXPECT_FALSE(o.locked);
    // No user file is lost or changed (TRELK.OUT of an earlier run is
    // TRELK's to remove).
    for (const auto& [name, contents] : o.before) {
      if (name == "TRELK.OUT") continue;
      auto it = o.after.find(name);
      ASSERT_NE(it, o.after.end()) << name << " lost";
      EXPECT_EQ(it->second, contents) << name << " changed";
    }
    // Nothing of the run stays, unless it says that it could not be removed.
    for (const auto& [name, contents] : o.after) {
      if (o.before.count(name) != 0) continue;
      // The journal stays when it could not go (said), and to tell that a
      // CLP file left behind is TRELK's own.
      if (name == "TRELK.JNL" && (contains(o.console, "Unable to remove journal file TRELK.JNL") ||
                                  contains(o.console, "Unable to remove temporary file APP.CLP")))
        continue;
      if (name == "TRELK.JNS" && contains(o.console, "Unable to remove journal file TRELK.JNS")) continue;
      // The steps' lines stay with a begin record that could not be changed
      // (said), to prove its finished steps.
      if (name == "TRELK.JNS" && o.after.count("TRELK.JNL") != 0 && contains(o.console, "journal file TRELK.JN"))
        continue;
      EXPECT_TRUE(o.failed_call == "remove " + name && contains(o.console, "Unable to remove temporary file " + name))
          << name << " left behind";
    }
    const bool lookup = starts_with(o.failed_call, "find_first ") || starts_with(o.failed_call, "get_env ");
    if (lookup) continue;  // a file or variable not found: a plan of its own, safe
    // A batch file that runs has exactly the plan of the undisturbed run.
    if (o.ran) {
      EXPECT_EQ(o.bat, clean.bat);
      EXPECT_EQ(o.lnk, clean.lnk);
    }
    // Whatever the failure cost is said, and a run that could not build is
    // never reported as a success.
    if (starts_with(o.failed_call, "remove ")) continue;
    EXPECT_NE(o.console, clean.console);
    if (!o.ran) {
      EXPECT_NE(o.status, 0) << o.console;
    }
  }
  EXPECT_GT(calls, 30);
}

// The failures that used to pass unseen: the CLP member list or the marker
// source not stored whole.
TEST(RunFaults, ALostWriteOfTheClpListOrTheMarkerStopsTheRun) {
  const struct {
    std::string call;
    std::string message;
  } cases[] = {
      {"write TRELKPER.CLP", "Internal error: Unable to write temporary file TRELKPER.CLP"},
      {"close TRELKPER.CLP", "Internal error: Unable to write temporary file TRELKPER.CLP"},
      {"write TKDUMM.TK$", "Internal error: Unable to write temporary file TKDUMM.TK$"},
      {"close TKDUMM.TK$", "Internal error: Unable to write temporary file TKDUMM.TK$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    bool met = false;
    const long calls = run_with_fault(0).calls;
    for (long n = 1; n <= calls && !met; ++n) {
      const FaultOutcome o = run_with_fault(n);
      if (o.failed_call != c.call) continue;
      met = true;
      EXPECT_FALSE(o.ran);
      EXPECT_EQ(o.status, 1);
      EXPECT_TRUE(contains(o.console, c.message)) << o.console;
    }
    EXPECT_TRUE(met) << "the run makes no such call";
  }
}

// An interrupt while the batch file runs: which step it cut short is not
// known here, so no object is removed (a finished one is good) and none is
// trusted: the next run compiles every source the interrupted run set out
// to compile, and only those.
TEST(RunFaults, InterruptWhileTheBatchRunsLeavesNoObjectTrusted) {
  for (const bool side_by_side : {false, true}) {
    SCOPED_TRACE(side_by_side ? "TRELK_JOBS=4" : "one step at a time");
    MemoryRun p;
    p.os.add_file("PROJ.TKL", MemoryRun::crlf("OBJDIR OBJ\nFILE FIRST,SECOND,THIRD\n"));
    for (const char* name : {"FIRST.PRG", "SECOND.PRG", "THIRD.PRG"}) p.os.add_file(name, "source");
    p.os.add_directory("OBJ");
    p.os.tick(5);
    p.os.add_file("OBJ\\THIRD.OBJ", "old but complete");  // THIRD is up to date: no step
    p.os.add_file("OBJ\\SECOND.OBJ", "old", platform::make_stamp(2025, 1, 1, 0, 0, 0));  // out of date
    p.os.add_file("TKDUMMY.TK$", "stale");
    if (side_by_side) p.os.set_env("TRELK_JOBS", "4");
    p.os.on_run = [&p](platform::MemoryPlatform& os) {
      p.ran = true;
      EXPECT_FALSE(os.exists("TKDUMMY.TK$")) << "a stale marker must be gone before the batch runs";
      os.tick();
      os.add_file("OBJ\\FIRST.OBJ", "whole");
      os.tick();
      os.add_file("OBJ\\SECOND.OBJ", "ha");
      os.add_file("TKDUMMY.TK$", "dummy file\r\n");  // the interrupted compile's marker
      os.add_file("TRELK.OUT", "output");
      os.interrupted_by = SIGINT;
    };
    EXPECT_EQ(p.run({"PROJ"}), 128 + SIGINT);
    EXPECT_TRUE(p.ran);
    EXPECT_TRUE(p.os.interrupts_caught);
    EXPECT_EQ(p.os.file("OBJ\\FIRST.OBJ")->contents, "whole");
    EXPECT_EQ(p.os.file("OBJ\\THIRD.OBJ")->contents, "old but complete");
    for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TKDUMMY.TK$"})
      EXPECT_FALSE(p.os.exists(name)) << name;
    EXPECT_TRUE(p.os.exists("TRELK.OUT"));
    EXPECT_FALSE(contains(p.os.console, "Removed ")) << p.os.console;
    EXPECT_TRUE(contains(p.os.console, "[TRELK] The objects of the interrupted run are not trusted: the next run "
                                       "compiles their sources again.\n"))
        << p.os.console;
    EXPECT_TRUE(contains(p.os.console, "[TRELK] Interrupted; the temporary files are removed.\n"));
    EXPECT_FALSE(p.os.directory_locked);

    // The next run, the sources unchanged and every object newer than them.
    p.os.interrupted_by = 0;
    p.os.on_run = [&p](platform::MemoryPlatform& os) { p.bat = os.file("TRELKPER.BAT")->contents; };
    p.os.console.clear();
    p.os.tick();
    EXPECT_EQ(p.run({"PROJ"}), 0);
    EXPECT_TRUE(contains(p.bat, "Compiling: FIRST.PRG")) << p.bat;
    EXPECT_TRUE(contains(p.bat, "Compiling: SECOND.PRG")) << p.bat;
    EXPECT_FALSE(contains(p.bat, "Compiling: THIRD.PRG")) << p.bat;
    EXPECT_FALSE(p.os.exists("TRELK.JNL")) << "a good run leaves no journal";
  }
}

TEST(RunFaults, InterruptBeforeTheBatchRunsBuildsNothingAndCleansUp) {
  MemoryRun p;
  p.os.add_file("PROJ.TKL", MemoryRun::crlf("FILE MAIN\n"));
  p.os.add_file("MAIN.PRG", "source");
  p.os.interrupted_by = SIGTERM;  // came while the command file was read
  EXPECT_EQ(p.run({"PROJ"}), 128 + SIGTERM);
  EXPECT_FALSE(p.ran);
  EXPECT_EQ(p.os.files.size(), 2u);
}

// Another run holds the directory: this one says so and touches nothing.
TEST(RunFaults, ASecondRunTouchesNothing) {
  MemoryRun p;
  p.os.add_file("PROJ.TKL", MemoryRun::crlf("FILE MAIN\n"));
  p.os.add_file("MAIN.PRG", "source");
  p.os.add_file("TRELK.OUT", "the other run's output");
  p.os.add_file("TRELKPER.BAT", "the other run's batch file");
  p.os.directory_locked = true;
  EXPECT_EQ(p.run({"PROJ"}), 1);
  EXPECT_FALSE(p.ran);
  EXPECT_TRUE(p.os.created.empty());
  EXPECT_TRUE(p.os.removed.empty());
  EXPECT_EQ(p.os.file("TRELKPER.BAT")->contents, "the other run's batch file");
  EXPECT_EQ(p.os.file("TRELK.OUT")->contents, "the other run's output");
  EXPECT_TRUE(contains(p.os.console, "[TRELK] Another TRELK run is active in this directory; nothing was done.\n"));
}

// Ctrl-C while waiting for the other run: still nothing touched, but the
// exit status tells the caller (a script, make) that the user stopped it.
TEST(RunFaults, AnInterruptWhileWaitingForTheOtherRunEndsWithItsStatus) {
  MemoryRun p;
  p.os.add_file("PROJ.TKL", MemoryRun::crlf("FILE MAIN\n"));
  p.os.add_file("MAIN.PRG", "source");
  p.os.directory_locked = true;
  p.os.interrupted_by = SIGINT;
  EXPECT_EQ(p.run({"PROJ"}), 128 + SIGINT);
  EXPECT_FALSE(p.ran);
  EXPECT_TRUE(p.os.created.empty());
  EXPECT_TRUE(p.os.removed.empty());
  EXPECT_TRUE(contains(p.os.console, "[TRELK] Another TRELK run is active in this directory; nothing was done.\n"));
}

// A Ctrl-Z in a value ends the line, as a line feed does: COMMAND.COM would
// stop reading the batch file there, losing the marker lines and the link.
TEST(RunFaults, CtrlZInAMacroValueEndsTheLine) {
  MemoryRun p;
  p.os.add_file("PROJ.TKL", MemoryRun::crlf("{FILE MAIN\nDOS echo $%WHO$ done\nDOS echo $=NAME$ done\n}\n"));
  p.os.add_file("MAIN.PRG", "source");
  p.os.set_env("WHO", "me\x1aRest");
  p.run({"PROJ", "/DNAME=you\x1a" "Rest"});
  ASSERT_TRUE(p.ran);
  EXPECT_FALSE(contains(p.bat, "\x1a"));
  EXPECT_TRUE(contains(p.bat, "\r\necho me >>.\\TRELK.OUT\r\n")) << p.bat;
  EXPECT_TRUE(contains(p.bat, "\r\necho you >>.\\TRELK.OUT\r\n")) << p.bat;
  EXPECT_TRUE(contains(p.bat, ":TRELKEND"));
}

}  // namespace

namespace {

// A failed step shows only through the marker: a marker that cannot be made
// stops the run before anything runs; a marker source gone while the batch
// file ran is a failed build.
TEST(RunFaults, AMarkerThatCannotAppearIsNeverTakenForSuccess) {
  const struct {
    const char* label;
    bool refuse_marker;
    bool remove_source;
    int status;
    const char* message;
  } cases[] = {
      {"marker refused", true, false, 1,
       "[TRELK] Unable to make the error marker TKDUMMY.TK$: a failed compile step would not show; nothing was run.\n"},
      {"marker source removed", false, true, 2,
       "[TRELK] The marker source TKDUMM.TK$ was removed while the batch file ran: a failed compile step may not "
       "show.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryRun p;
    p.os.add_file("PROJ.TKL", MemoryRun::crlf("FILE MAIN\n"));
    p.os.add_file("MAIN.PRG", "source");
    if (c.refuse_marker) p.os.fail_create.push_back("TKDUMMY.TK$");
    p.os.on_run = [&](platform::MemoryPlatform& os) {
      p.ran = true;
      os.tick();
      os.add_file("MAIN.OBJ", "half");
      if (c.remove_source) os.remove("TKDUMM.TK$");
    };
    EXPECT_EQ(p.run({"PROJ"}), c.status);
    EXPECT_EQ(p.ran, !c.refuse_marker);
    EXPECT_TRUE(contains(p.os.console, c.message)) << p.os.console;
    EXPECT_FALSE(p.os.exists("TKDUMMY.TK$"));
    // What the run made is not trusted by the next one.
    EXPECT_EQ(p.os.exists("TRELK.JNL"), c.remove_source);
  }
}

}  // namespace

namespace {

// The run of a command file with the call of the given description failing
// once: its status and console, or none when the run makes no such call.
std::optional<std::pair<int, std::string>> run_failing(const std::string& command_file,
                                                       const std::vector<std::string>& args, const std::string& call) {
  for (long n = 1; n < 400; ++n) {
    MemoryRun p;
    p.os.add_file("PROJ.TKL", MemoryRun::crlf(command_file));
    p.os.add_file("A.PRG", "a");
    p.os.add_file("B.PRG", "b");
    p.os.fail_call = n;
    p.run(args);
    if (p.os.failed_call == call) return std::make_pair(p.status, p.os.console);
    if (p.os.calls < n) break;
  }
  return std::nullopt;
}

// A fault that passed unseen: the empty preprocessed file of a listing not stored.
TEST(RunFaults, AFailedCloseOfARunFileIsSaid) {
  const struct {
    const char* label;
    const char* command_file;
    std::vector<std::string> args;
    const char* call;
    const char* message;
  } cases[] = {
      {"listing", "PROCEDURE ONE\nFILE A\nRETURN\n", {"PROJ", "/P"}, "close TRELKPER.TK$",
       "[TRELK] Internal error: Unable to write temporary file TRELKPER.TK$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto outcome = run_failing(c.command_file, c.args, c.call);
    ASSERT_TRUE(outcome) << "the run makes no such call";
    EXPECT_EQ(outcome->first, 1);
    EXPECT_TRUE(contains(outcome->second, c.message)) << outcome->second;
  }
}

}  // namespace

namespace {

// An in-memory DOS that notes whether interrupts were caught when the
// command file was opened.
struct NotingPlatform : platform::MemoryPlatform {
  bool caught_at_open = false;
  std::unique_ptr<platform::TextReader> open_read(std::string_view dos_path) override {
    if (normalise(dos_path) == "PROJ.TKL") caught_at_open = interrupts_caught;
    return MemoryPlatform::open_read(dos_path);
  }
};

// A signal while the command file's directory is first listed (a while in
// a large one) no longer ends TRELK without a word: the handlers are in
// place before, and the run ends with a message and 128 + the signal.
TEST(RunFaults, AnInterruptBeforeAnythingIsMadeEndsTheRunWithAWord) {
  NotingPlatform os;
  os.add_file("PROJ.TKL", MemoryRun::crlf("FILE MAIN\n"));
  os.add_file("MAIN.PRG", "source");
  os.interrupted_by = SIGINT;
  EXPECT_EQ(trelk::run_trelk(os, {"trelk", "PROJ"}), 128 + SIGINT);
  EXPECT_TRUE(os.caught_at_open);
  EXPECT_TRUE(contains(os.console, "[TRELK] Interrupted; nothing was done.\n")) << os.console;
  EXPECT_EQ(os.files.size(), 2u);
}

}  // namespace
