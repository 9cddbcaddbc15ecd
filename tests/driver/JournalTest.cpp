// The journal on the in-memory DOS: a failed step under a COMSPEC
// interpreter, which cannot tell which step failed; the record as a cut at
// any point of its change leaves it; what a later run keeps and drops.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Two sources, GOOD and BAD, each with an object newer than itself; BAD's
// step fails under the interpreter that on_run stands for.
struct TwoSourceRun : MemoryRun {
  explicit TwoSourceRun(const std::string& command_file) {
    os.add_file("PROJ.TKL", MemoryRun::crlf("OBJDIR OBJ\n" + command_file));
    for (const char* name : {"GOOD.PRG", "BAD.PRG", "GOOD.C", "BAD.C"}) os.add_file(name, "source");
    os.add_directory("OBJ");
    os.tick(5);
  }
  // Runs once more with a batch file that does nothing (every step good).
  std::string next_batch() {
    std::string seen;
    os.on_run = [&seen](platform::MemoryPlatform& p) { seen = p.file("TRELKPER.BAT")->contents; };
    os.tick();
    run({"PROJ"});
    return seen;
  }
};

// Under a COMSPEC interpreter the failed step leaves its half object and
// the marker; the next run, sources unchanged, compiles again every step
// the failed run had (which one failed is not known), for each kind of step.
TEST(Journal, AStepThatFailedUnderAComspecInterpreterIsCompiledAgain) {
  const struct {
    const char* label;
    const char* command_file;
    const char* bad_object;
    const char* bad_banner;
  } cases[] = {
      {"rule", "FEXT .C\nEXT .C\nDOS comp $F$\nDOS $*$\nENDEXT\nFILE GOOD,BAD\n", "OBJ\\BAD.OBJ", "Compiling: BAD.C"},
      {"block", "FEXT .C\n{FILE GOOD,BAD\nDOS comp $F$\nDOS $*$\n}\n", "OBJ\\BAD.OBJ", "Compiling: BAD.C"},
      {"Clipper step", "FILE GOOD,BAD\n", "OBJ\\BAD.OBJ", "Compiling: BAD.PRG"},
      {"CLP group", "FILE GOOD\nCLP GRP\nFILE BAD\nENDCLP\n", "OBJ\\GRP.OBJ", "Compiling: .\\GRP.CLP"},
  };
  for (const auto& c : cases) {
    for (const bool nt : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (nt ? ", cmd.exe" : ", COMMAND.COM"));
      TwoSourceRun p(c.command_file);
      p.os.builtin_interpreter = false;
      p.os.nt_interpreter = nt;
      p.os.on_run = [&c](platform::MemoryPlatform& os) {
        os.tick();
        os.add_file("OBJ\\GOOD.OBJ", "whole");
        os.add_file(c.bad_object, "half");
        os.create("TKDUMMY.TK$")->close();  // the failed step's marker, seen by the watch
        os.remove("TKDUMMY.TK$");           // the trailer's erase line
      };
      EXPECT_EQ(p.run({"PROJ"}), 2) << p.os.console;
      EXPECT_TRUE(p.os.exists("TRELK.JNL"));

      const std::string next = p.next_batch();
      EXPECT_TRUE(contains(next, c.bad_banner)) << next;
      EXPECT_TRUE(contains(next, "Compiling: GOOD")) << next;
      EXPECT_FALSE(p.os.exists("TRELK.JNL")) << "the good run drops the record";
      // And the run after that trusts them again.
      EXPECT_EQ(p.next_batch().find("Compiling:"), std::string::npos);
    }
  }
}

// The record as a cut leaves it, at each point of its change: the new one
// written (whole or in part) beside the old, the old gone before the new
// took its name. Each object either names stays untrusted; a line of
// another kind, or none at all, costs nothing.
TEST(Journal, EveryStateACutLeavesTheRecordInIsReadSafely) {
  const struct {
    const char* label;
    const char* record;
    const char* fresh;
  } cases[] = {
      {"old record only", "TRELK journal\r\nFAILED OBJ\\BAD.OBJ\r\n", nullptr},
      {"new record only", nullptr, "TRELK journal\r\nMAKING OBJ\\BAD.OBJ\r\n"},
      {"both, the new one cut short", "TRELK journal\r\nFAILED OBJ\\BAD.OBJ\r\n", "TRELK journal\r\nMAKING OBJ\\GO"},
      {"an unknown line", "TRELK journal\r\nWHATEVER\r\nMAKING obj/bad.obj\r\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TwoSourceRun p("FILE GOOD,BAD\n");
    p.os.add_file("OBJ\\GOOD.OBJ", "whole");
    p.os.add_file("OBJ\\BAD.OBJ", "half");
    if (c.record) p.os.add_file("TRELK.JNL", c.record);
    if (c.fresh) p.os.add_file("TRELK.JN$", c.fresh);
    p.os.tick();
    const std::string batch = p.next_batch();
    EXPECT_TRUE(contains(batch, "Compiling: BAD.PRG")) << batch;
    EXPECT_FALSE(contains(batch, "Compiling: GOOD.PRG")) << batch;
    EXPECT_FALSE(p.os.exists("TRELK.JNL"));
    EXPECT_FALSE(p.os.exists("TRELK.JN$"));
  }
}

// A run that does not compile a distrusted object (its source is not in
// this build) keeps it untrusted; one whose object is gone drops it.
TEST(Journal, AnUntrustedObjectStaysSoUntilItIsCompiledOrGone) {
  TwoSourceRun p("FILE GOOD\n");
  p.os.add_file("OBJ\\GOOD.OBJ", "whole");
  p.os.add_file("OBJ\\BAD.OBJ", "half");
  p.os.add_file("TRELK.JNL", "TRELK journal\r\nFAILED OBJ\\BAD.OBJ\r\nFAILED OBJ\\GONE.OBJ\r\nFAILED OBJ\\GOOD.OBJ\r\n");
  p.os.tick();
  EXPECT_TRUE(contains(p.next_batch(), "Compiling: GOOD.PRG"));
  // GOOD was compiled; BAD was not, and stays untrusted; GONE is gone.
  ASSERT_TRUE(p.os.exists("TRELK.JNL"));
  EXPECT_EQ(p.os.file("TRELK.JNL")->contents, "TRELK journal\r\nFAILED OBJ\\BAD.OBJ\r\n");

  p.os.add_file("PROJ.TKL", MemoryRun::crlf("OBJDIR OBJ\nFILE BAD,GOOD\n"));
  const std::string batch = p.next_batch();
  EXPECT_TRUE(contains(batch, "Compiling: BAD.PRG")) << batch;
  EXPECT_FALSE(contains(batch, "Compiling: GOOD.PRG")) << batch;
  EXPECT_FALSE(p.os.exists("TRELK.JNL"));
}

}  // namespace

namespace {

using platform::StepReport;

// Three sources FIRST, SECOND, THIRD, each out of date, with an OBJ directory.
struct ThreeStepRun : MemoryRun {
  ThreeStepRun() {
    os.add_file("PROJ.TKL", MemoryRun::crlf("OBJDIR OBJ\nFILE FIRST,SECOND,THIRD\n"));
    for (const char* name : {"FIRST.PRG", "SECOND.PRG", "THIRD.PRG"}) os.add_file(name, "source");
    os.add_directory("OBJ");
  }
};

// An interrupt, with the built-in interpreter telling what each step did:
// only an object its cut-short step wrote to goes (also one written within
// the old object's two-second slot, seen by the host's finer time); a
// finished step's object and one not yet written stay, and nothing false
// is said.
TEST(Journal, AnInterruptTheInterpreterToldOfRemovesOnlyWhatWasCutShort) {
  const platform::FileStamp old_stamp = platform::make_stamp(2026, 1, 1, 12, 0, 0);
  platform::FileStamp same_slot = old_stamp;
  same_slot.written_ns = 1000;
  platform::FileStamp later_in_slot = old_stamp;
  later_in_slot.written_ns = 1500;
  const struct {
    const char* label;
    bool second_writes;                // the cut-short step wrote its object
    bool removed;
  } cases[] = {
      {"cut short before it wrote anything", false, false},
      {"cut short after it wrote, in the old object's slot", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ThreeStepRun p;
    p.os.add_file("OBJ\\SECOND.OBJ", "old whole", same_slot);
    p.os.tick();
    p.os.add_file("SECOND.PRG", "newer source");
    p.os.on_run = [&](platform::MemoryPlatform& os) {
      os.tick();
      os.add_file("OBJ\\FIRST.OBJ", "whole");
      if (c.second_writes) os.add_file("OBJ\\SECOND.OBJ", "ha", later_in_slot);
      os.reports = {StepReport{true, true, false}, StepReport{true, false, false}, StepReport{}};
      os.interrupted_by = SIGINT;
    };
    EXPECT_EQ(p.run({"PROJ"}), 128 + SIGINT);
    EXPECT_EQ(p.os.file("OBJ\\FIRST.OBJ")->contents, "whole");
    EXPECT_EQ(!p.os.exists("OBJ\\SECOND.OBJ"), c.removed);
    EXPECT_EQ(contains(p.os.console, "[TRELK] Removed OBJ\\SECOND.OBJ: its compile step was interrupted.\n"), c.removed)
        << p.os.console;
    EXPECT_FALSE(contains(p.os.console, "Removed OBJ\\FIRST.OBJ")) << p.os.console;
    EXPECT_FALSE(contains(p.os.console, "not trusted")) << p.os.console;
    // The next run: FIRST is whole and trusted; SECOND is compiled again.
    p.os.interrupted_by = 0;
    p.os.reports.clear();
    p.os.on_run = [&p](platform::MemoryPlatform& os) { p.bat = os.file("TRELKPER.BAT")->contents; };
    p.os.tick();
    EXPECT_EQ(p.run({"PROJ"}), 0);
    EXPECT_FALSE(contains(p.bat, "Compiling: FIRST.PRG")) << p.bat;
    EXPECT_TRUE(contains(p.bat, "Compiling: SECOND.PRG")) << p.bat;
  }
}

// Told by the interpreter, a failed step alone is not trusted; a batch
// file that ended before its steps were done (a batch program run without
// CALL) is a failed build, whatever its exit code, and its unfinished step
// is not trusted either.
TEST(Journal, TheInterpreterTellsWhichStepFailedOrNeverFinished) {
  const struct {
    const char* label;
    platform::StepReports reports;
    bool marker;
    const char* message;
  } cases[] = {
      {"SECOND raised the marker", {{true, true, false}, {true, true, true}, {true, true, false}}, true,
       "ERRORS"},
      {"the batch file ended in SECOND", {{true, true, false}, {true, false, false}, {}}, false,
       "[TRELK] The batch file ended before its compile steps were done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ThreeStepRun p;
    p.os.on_run = [&](platform::MemoryPlatform& os) {
      os.tick();
      for (const char* name : {"OBJ\\FIRST.OBJ", "OBJ\\SECOND.OBJ", "OBJ\\THIRD.OBJ"}) os.add_file(name, "made");
      if (c.marker) {
        os.create("TKDUMMY.TK$")->close();
        os.remove("TKDUMMY.TK$");
      }
      os.reports = c.reports;
    };
    EXPECT_EQ(p.run({"PROJ"}), 2) << p.os.console;
    if (!c.marker) EXPECT_TRUE(contains(p.os.console, c.message)) << p.os.console;
    ASSERT_TRUE(p.os.exists("TRELK.JNL"));
    EXPECT_EQ(p.os.file("TRELK.JNL")->contents, "TRELK journal\r\nFAILED OBJ\\SECOND.OBJ\r\n");
  }
}

}  // namespace

namespace {

// A watch that lost its events (a queue that overflowed) cannot tell of the
// marker, and the trailer has erased it: the built-in interpreter's word on
// its steps decides, and a failed step still fails the build.
TEST(Journal, TheInterpreterDecidesWhereTheWatchIsBlind) {
  for (const bool raised : {true, false}) {
    SCOPED_TRACE(raised ? "a step raised the marker" : "every step good");
    ThreeStepRun p;
    p.os.watch_blind = true;
    p.os.on_run = [&](platform::MemoryPlatform& os) {
      os.tick();
      for (const char* name : {"OBJ\\FIRST.OBJ", "OBJ\\SECOND.OBJ", "OBJ\\THIRD.OBJ"}) os.add_file(name, "made");
      os.reports = {StepReport{true, true, false}, StepReport{true, true, raised}, StepReport{true, true, false}};
    };
    EXPECT_EQ(p.run({"PROJ"}), raised ? 2 : 0) << p.os.console;
    EXPECT_FALSE(contains(p.os.console, "Unable to watch")) << p.os.console;
    EXPECT_EQ(p.os.exists("TRELK.JNL"), raised);
  }
}

}  // namespace
