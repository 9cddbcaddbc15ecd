// The journal on the in-memory DOS: a failed step under a COMSPEC
// interpreter, which cannot tell which step failed; the record as a cut at
// any point of its change leaves it; what a later run keeps and drops.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    if (!c.marker) {
      EXPECT_TRUE(contains(p.os.console, c.message)) << p.os.console;
    }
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

namespace {

using platform::StepReport;
using Files = std::map<std::string, platform::MemoryPlatform::File>;

// A run of FIRST, SECOND and THIRD cut short while its batch file ran: the
// disk as the cut left it, taken at the end of during (which stands for the
// built-in interpreter up to the cut), and what the run after it compiles.
struct CutRun {
  Files at_cut;
  bool cut = false;  // the batch file was reached
  platform::MemoryPlatform::File* file(const std::string& name) {
    auto it = at_cut.find(platform::MemoryPlatform::normalise(name));
    return it == at_cut.end() ? nullptr : &it->second;
  }

  explicit CutRun(const std::function<void(platform::MemoryPlatform&)>& during, long fail_call = 0) {
    ThreeStepRun p;
    p.os.fail_call = fail_call;
    p.os.on_run = [&](platform::MemoryPlatform& os) {
      os.tick();
      during(os);
      at_cut = os.files;
      cut = true;
    };
    p.run({"PROJ"});
  }

  // The next run on the disk the cut left: its batch file, and whether it
  // left any journal behind.
  std::string next(bool* journal_left = nullptr) {
    ThreeStepRun q;
    q.os.files = at_cut;
    q.os.tick(10);
    q.run({"PROJ"});
    if (journal_left) *journal_left = q.os.exists("TRELK.JNL") || q.os.exists("TRELK.JNS");
    return q.bat;
  }
};

// The banners of a batch file's compiles, as one text: "FIRST THIRD".
std::string compiled(const std::string& bat) {
  std::string names;
  for (const char* name : {"FIRST", "SECOND", "THIRD"})
    if (contains(bat, std::string("Compiling: ") + name + ".PRG")) names += names.empty() ? name : std::string(" ") + name;
  return names;
}

// Steps finish in whatever order they run side by side: each one recorded
// finished is trusted after the cut, whatever came before it; the one cut
// short is compiled again. A run that finds every step recorded compiles
// nothing and leaves no journal.
TEST(Journal, StepsRecordedFinishedInAnyOrderAreTrustedAfterACut) {
  const struct {
    const char* label;
    std::vector<std::size_t> finished;  // in the order the steps finish
    const char* compiled_next;
  } cases[] = {
      {"none finished", {}, "FIRST SECOND THIRD"},
      {"the first", {0}, "SECOND THIRD"},
      {"the third, then the first", {2, 0}, "SECOND"},
      {"the first, then the third", {0, 2}, "SECOND"},
      {"all, last first", {2, 1, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CutRun run([&](platform::MemoryPlatform& os) {
      const char* objects[] = {"OBJ\\FIRST.OBJ", "OBJ\\SECOND.OBJ", "OBJ\\THIRD.OBJ"};
      // Every step has written part of its object; those that finish, the rest.
      for (const char* object : objects) os.add_file(object, "half");
      for (std::size_t step : c.finished) {
        os.add_file(objects[step], "whole object");
        os.finish_step(step);
      }
    });
    ASSERT_TRUE(run.cut);
    bool journal_left = true;
    EXPECT_EQ(compiled(run.next(&journal_left)), c.compiled_next);
    EXPECT_FALSE(journal_left);
  }
}

// A cut at any instant after the batch file ended, every step finished (the
// record changed, the steps' lines removed, the temporaries cleaned up),
// costs no compile, and the run after it leaves no journal behind.
TEST(Journal, ACutWhileTheRunEndsCostsNoFinishedStep) {
  std::vector<Files> states;  // the disk before each call after the batch file
  std::vector<std::string> calls;
  ThreeStepRun p;
  bool ran = false;
  p.os.on_run = [&](platform::MemoryPlatform& os) {
    os.tick();
    const char* objects[] = {"OBJ\\FIRST.OBJ", "OBJ\\SECOND.OBJ", "OBJ\\THIRD.OBJ"};
    for (std::size_t step = 0; step < 3; ++step) {
      os.add_file(objects[step], "whole object");
      os.finish_step(step);
    }
    ran = true;
  };
  p.os.before_call = [&](std::string_view what, std::string_view path) {
    if (!ran) return;
    states.push_back(p.os.files);
    calls.push_back(std::string(what) + " " + std::string(path));
  };
  ASSERT_EQ(p.run({"PROJ"}), 0) << p.os.console;
  ASSERT_FALSE(states.empty());
  for (std::size_t k = 0; k < states.size(); ++k) {
    SCOPED_TRACE("cut before " + calls[k]);
    ThreeStepRun q;
    q.os.files = states[k];
    q.os.tick(10);
    q.run({"PROJ"});
    EXPECT_EQ(compiled(q.bat), "");
    for (const char* name : {"TRELK.JNL", "TRELK.JN$", "TRELK.JNS"}) EXPECT_FALSE(q.os.exists(name)) << name;
  }
}

// A record is trusted only for the object exactly as it stood when its step
// finished: a change afterwards, in size or in the host's finer time within
// the same DOS stamp, or a step that raised the marker (told, or a marker
// its program made that the interpreter could not see), is compiled again.
TEST(Journal, AFinishRecordVouchesOnlyForTheObjectAsItWasThen) {
  platform::FileStamp recorded = platform::make_stamp(2026, 1, 1, 12, 0, 10);
  recorded.written_ns = 1767268810100000000;
  platform::FileStamp later_in_slot = recorded;
  *later_in_slot.written_ns += 1000;
  const struct {
    const char* label;
    std::function<void(platform::MemoryPlatform&)> then;
    StepReport report;
    const char* compiled_next;
  } cases[] = {
      {"unchanged", [](platform::MemoryPlatform&) {}, {}, "SECOND THIRD"},
      {"rewritten shorter, same stamp",
       [&](platform::MemoryPlatform& os) { os.add_file("OBJ\\FIRST.OBJ", "whole", recorded); }, {},
       "FIRST SECOND THIRD"},
      {"rewritten at the same size, later in the same slot",
       [&](platform::MemoryPlatform& os) { os.add_file("OBJ\\FIRST.OBJ", "WHOLE OBJECT", later_in_slot); }, {},
       "FIRST SECOND THIRD"},
      {"removed", [](platform::MemoryPlatform& os) { os.remove("OBJ\\FIRST.OBJ"); }, {}, "FIRST SECOND THIRD"},
      {"its step raised the marker", [](platform::MemoryPlatform&) {}, StepReport{.raised_marker = true},
       "FIRST SECOND THIRD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CutRun run([&](platform::MemoryPlatform& os) {
      os.add_file("OBJ\\FIRST.OBJ", "whole object", recorded);
      os.finish_step(0, c.report);
      c.then(os);
      os.add_file("OBJ\\SECOND.OBJ", "half");
    });
    EXPECT_EQ(compiled(run.next()), c.compiled_next);
  }
  // A marker on the disk that the interpreter did not see made (a program
  // wrote it itself) may be the finishing step's: it is not recorded.
  CutRun marker([](platform::MemoryPlatform& os) {
    os.add_file("TKDUMMY.TK$", "failed");
    os.add_file("OBJ\\FIRST.OBJ", "half");
    os.finish_step(0);
  });
  EXPECT_EQ(compiled(marker.next()), "FIRST SECOND THIRD");
  // A line vouches only for what the record says a run set out to make, never
  // for an object the record holds failed.
  CutRun failed([](platform::MemoryPlatform& os) {
    os.add_file("OBJ\\FIRST.OBJ", "whole object");
    os.finish_step(0);
  });
  ASSERT_NE(failed.file("TRELK.JNL"), nullptr);
  failed.file("TRELK.JNL")->contents = "TRELK journal\r\nFAILED OBJ\\FIRST.OBJ\r\n";
  EXPECT_EQ(compiled(failed.next()), "FIRST SECOND THIRD");
}

// A cut in the middle of a record's append leaves a torn last line: it is
// ignored, the lines before it hold, and the begin record still distrusts
// what no whole line vouches for.
TEST(Journal, ATornLastRecordIsIgnoredAndTheRestHolds) {
  const struct {
    const char* label;
    std::size_t cut_bytes;  // taken off the end of the steps' record
    std::string tail;       // what the disk then shows after it
    const char* compiled_next;
  } cases[] = {
      {"whole", 0, "", "THIRD"},
      {"cut inside the last line", 6, "", "SECOND THIRD"},
      {"cut before its line end", 2, "", "SECOND THIRD"},
      {"cut between CR and LF", 1, "", "SECOND THIRD"},
      {"whole, zeros behind it", 0, std::string(5, '\0'), "THIRD"},
      {"cut inside, zeros behind it", 6, std::string(5, '\0'), "SECOND THIRD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CutRun run([](platform::MemoryPlatform& os) {
      os.add_file("OBJ\\FIRST.OBJ", "first whole");
      os.finish_step(0);
      os.add_file("OBJ\\SECOND.OBJ", "second whole");
      os.finish_step(1);
      os.add_file("OBJ\\THIRD.OBJ", "half");
    });
    platform::MemoryPlatform::File* steps = run.file("TRELK.JNS");
    ASSERT_NE(steps, nullptr);
    ASSERT_GT(steps->contents.size(), c.cut_bytes);
    steps->contents.resize(steps->contents.size() - c.cut_bytes);
    steps->contents += c.tail;
    EXPECT_EQ(compiled(run.next()), c.compiled_next) << steps->contents;
  }
}

// Each call of a run that records its steps failing in turn (a write that
// stores half its bytes, a flush, a stamp or a size that cannot be had):
// after a cut, the half object is never trusted, and a whole one only by a
// record stored whole.
TEST(Journal, AFaultWhileRecordingStepsNeverTrustsAHalfObject) {
  const auto during = [](platform::MemoryPlatform& os) {
    os.add_file("OBJ\\FIRST.OBJ", "first whole");
    os.finish_step(0);
    os.add_file("OBJ\\THIRD.OBJ", "third whole");
    os.finish_step(2);
    os.add_file("OBJ\\SECOND.OBJ", "half");
  };
  ThreeStepRun clean;
  clean.os.on_run = during;
  clean.run({"PROJ"});
  int faults = 0;
  for (long n = 1; n <= clean.os.calls; ++n) {
    CutRun run(during, n);
    if (!run.cut) continue;  // the run stopped before its batch file
    ++faults;
    SCOPED_TRACE(n);
    const std::string next = compiled(run.next());
    EXPECT_TRUE(contains(next, "SECOND")) << next;
  }
  EXPECT_GT(faults, 0);
}

}  // namespace
