// The journal on the in-memory DOS: a failed step under a COMSPEC
// interpreter, which cannot tell which step failed; the record as a cut at
// any point of its change leaves it; what a later run keeps and drops.
#include <gtest/gtest.h>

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
