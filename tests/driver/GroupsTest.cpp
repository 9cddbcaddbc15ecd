#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/ExpectedBatch.h"
#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;

using trelk_test::SPACER;
using trelk_test::trailer;

// The Clipper step of a group NAME (.PRG) whose object goes to dir (empty: here).
std::string group_step(const std::string& name, const std::string& dir = "") {
  std::string s = SPACER + "Echo --- Compiling: .\\" + name + ".CLP (.PRG) to ";
  s += (dir.empty() ? ".\\" : dir + "\\") + name + ".OBJ ---\n";
  s += "Clipper @" + name + " " + (dir.empty() ? "" : "-o" + dir + " ") + ">>.\\TRELK.OUT\n";
  s += "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";
  s += "If ERRORLEVEL 1 Erase " + (dir.empty() ? std::string(".") : dir) + "\\" + name +
       ".OBJ >NUL:\n";
  return s;
}

// The Clipper step of one source NAME.PRG in the current directory.
std::string source_step(const std::string& name) {
  return SPACER + "Echo --- Compiling: " + name + ".PRG to .\\" + name + ".OBJ ---\n" +
         "Clipper " + name + " -m >>.\\TRELK.OUT\n" +
         "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" +
         "If ERRORLEVEL 1 Erase .\\" + name + ".OBJ >NUL:\n";
}

// A whole run of PROJ.TKL; the CLP files are captured when the batch file runs,
// and batch_effect stands in for what the batch file does to the disk.
struct Build {
  MemoryRun run;
  std::map<std::string, std::string> at_run;  // watched files as they stood
  std::vector<std::string> watched = {"TRELKPER.CLP", "APP.CLP"};
  std::function<void(platform::MemoryPlatform&)> batch_effect;

  Build() {
    auto capture = run.os.on_run;
    run.os.on_run = [this, capture](platform::MemoryPlatform& p) {
      capture(p);
      for (const std::string& name : watched)
        if (const auto* f = p.file(name)) at_run[name] = f->contents;
      if (batch_effect) batch_effect(p);
    };
  }
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  void go(const std::string& text, std::vector<std::string> flags = {}) {
    run.os.add_file("PROJ.TKL", MemoryRun::crlf(text));
    flags.insert(flags.begin(), "proj");
    run.run(flags);
  }

  // Everything printed after the banner line and its empty line.
  std::string messages() const {
    const std::string mark = "Help: /?ACEFMV\n\n";
    std::size_t at = run.os.console.find(mark);
    return at == std::string::npos ? run.os.console : run.os.console.substr(at + mark.size());
  }

  // None of the run's own files is left behind.
  void expect_clean() const {
    for (const char* name :
         {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TRELKPER.CLP"})
      EXPECT_FALSE(run.os.exists(name)) << name;
  }
};

struct GroupsTest : ::testing::Test, Build {};

TEST_F(GroupsTest, RulesCompileTheirSourcesFirstDefinitionWins) {
  run.os.add_file("START.ASM", "");
  run.os.add_file("UTIL.C", "");
  go("EXT .asm\n"
     "DOS masm $FN$;\n"
     "* assembler done\n"
     "\n"
     "DOS $*$\n"
     "ENDEXT\n"
     "EXT .c\n"
     "DOS cl first $F$\n"
     "ENDEXT\n"
     "EXT .C\n"
     "DOS cl second\n"
     "ENDEXT\n"
     "FILE START.ASM,UTIL.C\n");
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + SPACER +
                                     "Echo --- Compiling: START.ASM to .\\START.OBJ ---\n"
                                     "masm START; >>.\\TRELK.OUT\n"
                                     "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" +
                                     SPACER +
                                     "Echo --- Compiling: UTIL.C to .\\UTIL.OBJ ---\n"
                                     "cl first UTIL.C >>.\\TRELK.OUT\n" +
                                     trailer(true)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE START.OBJ\nFILE UTIL.OBJ\n"));
  expect_clean();
}

TEST_F(GroupsTest, RefusedRulesLeaveTheirBodiesAsMisplacedLines) {
  run.os.add_file("A.PRG", "");
  run.os.tick();
  run.os.add_file("A.OBJ", "");
  go("EXT ASM\n"
     "DOS masm\n"
     "ENDEXT\n"
     "EXT .ASMX\n"
     "DOS masm\n"
     "ENDEXT\n"
     "EXT\n"
     "ENDEXT\n"
     "FILE A\n"
     "EXT .C\n"
     "DOS cc\n"
     "ENDEXT\n");
  EXPECT_EQ(messages(),
            "PROJ.TKL(1): First character of EXT extension must be a period.\n"
            "PROJ.TKL(2): DOS command invalid in this location.\n"
            "PROJ.TKL(3): ENDEXT command without matching EXT command.\n"
            "PROJ.TKL(4): EXT extension longer than 4 characters.\n"
            "PROJ.TKL(5): DOS command invalid in this location.\n"
            "PROJ.TKL(6): ENDEXT command without matching EXT command.\n"
            "PROJ.TKL(7): EXT extension name missing.\n"
            "PROJ.TKL(8): ENDEXT command without matching EXT command.\n"
            "PROJ.TKL(10): EXT command out of sequence.\n"
            "PROJ.TKL(11): DOS command invalid in this location.\n"
            "PROJ.TKL(12): ENDEXT command without matching EXT command.\n");
  EXPECT_FALSE(run.ran);
  expect_clean();
}

TEST_F(GroupsTest, FileLineInsideARuleIsNotCarriedOut) {
  run.os.add_file("B.PRG", "");
  go("EXT .ASM\n"
     "DOS masm $FN$;\n"
     "FILE B\n"
     "DOS link\n"
     "ENDEXT\n");
  // FILE B would have closed the control phase and counted a source.
  EXPECT_EQ(messages(),
            "PROJ.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n"
            "PROJ.TKL(4): DOS command invalid in this location.\n"
            "PROJ.TKL(5): ENDEXT command without matching EXT command.\n");
  EXPECT_FALSE(run.ran);
}

TEST_F(GroupsTest, RuleWithoutEndextTakesTheRestOfTheFile) {
  run.os.add_file("A.PRG", "");
  go("EXT .ASM\n"
     "DOS masm $FN$;\n"
     "\n"
     "DOS link\n");
  EXPECT_EQ(messages(), "[TRELK] No source files listed in the command file.\n");
  EXPECT_FALSE(run.ran);
  expect_clean();
}

TEST_F(GroupsTest, UpToDateGroupLinksItsObjectAndSkipsItsBlock) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("B.PRG", "");
  run.os.add_file("C.PRG", "");
  run.os.add_file("APP.CLP", "OLD.PRG\r\n");
  run.os.tick();
  run.os.add_file("APP.OBJ", "");
  run.os.add_file("C.OBJ", "");
  go("CLP APP\n"
     "FILE A\n"
     "FILE B\n"
     "{ENDCLP\n"
     "DOS clipper @$FN$\n"
     "}\n"
     "FILE C\n");
  EXPECT_EQ(messages(), "Nothing needed compiling.\n");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + trailer(false)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE APP.OBJ\nFILE C.OBJ\n"));
  EXPECT_EQ(at_run["TRELKPER.CLP"], "A.PRG\r\nB.PRG\r\n");
  // The work file goes at clean-up; an old NAME.CLP is no business of this run.
  ASSERT_TRUE(run.os.exists("APP.CLP"));
  EXPECT_EQ(run.os.file("APP.CLP")->contents, "OLD.PRG\r\n");
  expect_clean();
}

TEST_F(GroupsTest, NewerMemberCompilesTheGroupIntoItsObjectDirectory) {
  run.os.add_file("A.PRG", "");
  // Left by a run that was cut short, and so named in its journal: TRELK's to replace.
  run.os.add_file("APP.CLP", "OLD.PRG\r\n");
  run.os.add_file("TRELK.JNL", "TRELK journal\r\nCLP APP.CLP\r\n");
  run.os.add_file("OBJ\\APP.OBJ", "");
  run.os.tick();
  run.os.add_file("B.PRG", "");
  go("OBJDIR OBJ\n"
     "CLP APP\n"
     "FILE A,B\n"
     "ENDCLP\n");
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + group_step("APP", "OBJ") + trailer(true)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE OBJ\\APP.OBJ\n"));
  EXPECT_EQ(at_run["APP.CLP"], "A.PRG\r\nB.PRG\r\n");
  EXPECT_EQ(at_run.count("TRELKPER.CLP"), 0u);
  EXPECT_FALSE(run.os.exists("APP.CLP"));
  expect_clean();
}

TEST_F(GroupsTest, ForceCompilesEveryGroup) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("C.PRG", "");
  run.os.tick();
  run.os.add_file("APP.OBJ", "");
  run.os.add_file("C.OBJ", "");
  go("CLP APP\n"
     "FILE A\n"
     "ENDCLP\n"
     "FILE C\n",
     {"/C"});
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat,
            MemoryRun::crlf("Echo off\n" + group_step("APP") + source_step("C") + trailer(true)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE APP.OBJ\nFILE C.OBJ\n"));
  EXPECT_EQ(at_run["APP.CLP"], "A.PRG\r\n");
  expect_clean();
}

TEST_F(GroupsTest, OutsideMemberIsCopiedInBeforeTheStepAndRemovedAfterwards) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("C:\\SRC\\B.PRG", "");
  run.os.add_file("C.PRG", "");
  run.os.tick();
  run.os.add_file("C.OBJ", "");
  batch_effect = [](platform::MemoryPlatform& p) { p.add_file("B.PRG", ""); };
  go("FPATH C:\\SRC\n"
     "CLP APP\n"
     "FILE A\n"
     "FILE B\n"
     "{ENDCLP\n"
     "DOS clipper @$FN$ lists $F* $\n"
     "DOS $*$\n"
     "}\n"
     "FILE C\n");
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n"
                                     "Copy C:\\SRC\\B.PRG .\\B.PRG >NUL:\n" +
                                     SPACER +
                                     "Echo --- Compiling: .\\APP.CLP (.PRG) to .\\APP.OBJ ---\n"
                                     "clipper @APP lists A.PRG C:\\SRC\\B.PRG >>.\\TRELK.OUT\n"
                                     "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" +
                                     trailer(true)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE APP.OBJ\nFILE C.OBJ\n"));
  EXPECT_EQ(at_run["APP.CLP"], "A.PRG\r\nC:\\SRC\\B.PRG\r\n");
  // The copy, the CLP file and the work file are gone; the original stays.
  EXPECT_FALSE(run.os.exists("B.PRG"));
  EXPECT_FALSE(run.os.exists("APP.CLP"));
  EXPECT_TRUE(run.os.exists("C:\\SRC\\B.PRG"));
  EXPECT_NE(std::find(run.os.removed.begin(), run.os.removed.end(), "B.PRG"),
            run.os.removed.end());
  expect_clean();
}

TEST_F(GroupsTest, OutsideMemberShadowedByTheCurrentDirectory) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("C:\\SRC\\A.PRG", "");
  go("CLP APP\n"
     "FILE C:\\SRC\\A\n"
     "ENDCLP\n");
  EXPECT_EQ(messages(),
            "PROJ.TKL(2): Source file already exists in current directory.\n"
            "PROJ.TKL(3): No source commands found in CLP...ENDCLP sequence.\n");
  EXPECT_FALSE(run.ran);
  expect_clean();
}

TEST_F(GroupsTest, ObjaltDirectoryOfALaterMemberRedatesTheWholeGroup) {
  // Against OBJ\APP.OBJ member A is out of date; against ALTOBJ\APP.OBJ, the
  // directory the second member chooses, the whole group is up to date.
  run.os.add_file("OBJ\\APP.OBJ", "");
  run.os.tick();
  run.os.add_file("A.PRG", "");
  run.os.add_file("C:\\ALT\\B.PRG", "");
  run.os.tick();
  run.os.add_file("ALTOBJ\\APP.OBJ", "");
  go("OBJDIR OBJ\n"
     "OBJALT ALTOBJ C:\\ALT\n"
     "CLP APP\n"
     "FILE A\n"
     "FILE C:\\ALT\\B\n"
     "ENDCLP\n");
  EXPECT_EQ(messages(), "Nothing needed compiling.\n");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + trailer(false)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE ALTOBJ\\APP.OBJ\n"));
  EXPECT_EQ(at_run["TRELKPER.CLP"], "A.PRG\r\nC:\\ALT\\B.PRG\r\n");
  expect_clean();
}

TEST_F(GroupsTest, ObjaltGroupCompiledAfterRecheckAndCopy) {
  run.os.add_directory("ALTOBJ");
  run.os.add_file("OBJ\\APP.OBJ", "");
  run.os.tick();
  run.os.add_file("A.PRG", "");
  run.os.add_file("C:\\ALT\\B.PRG", "");
  go("OBJDIR OBJ\n"
     "OBJALT ALTOBJ C:\\ALT\n"
     "CLP APP\n"
     "FILE A\n"
     "FILE C:\\ALT\\B\n"
     "ENDCLP\n");
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\nCopy C:\\ALT\\B.PRG .\\B.PRG >NUL:\n" +
                                     group_step("APP", "ALTOBJ") + trailer(true)));
  EXPECT_EQ(run.lnk, MemoryRun::crlf("FILE ALTOBJ\\APP.OBJ\n"));
  EXPECT_EQ(at_run["APP.CLP"], "A.PRG\r\nC:\\ALT\\B.PRG\r\n");
  expect_clean();
}

TEST_F(GroupsTest, SequenceFaults) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("B.PRG", "");
  go("CLP APP\n"     // 1
     "ENDCLP\n"      // 2
     "ENDCLP\n"      // 3
     "{ENDCLP\n"     // 4
     "CLP\n"         // 5
     "CLP GRP\n"     // 6
     "{ENDCLP\n"     // 7
     "DOS x\n"       // 8
     "}\n"           // 9
     "CLP ONE\n"     // 10
     "FILE A\n"      // 11
     "CLP TWO\n"     // 12
     "SECTION\n"     // 13
     "FILE B\n"      // 14
     "ENDCLP\n");    // 15
  // The faults inside ONE do not end it: its members still make a group.
  std::string expected =
      "PROJ.TKL(2): No source commands found in CLP...ENDCLP sequence.\n"
      "PROJ.TKL(3): ENDCLP without CLP.\n"
      "PROJ.TKL(4): {ENDCLP without CLP.\n"
      "PROJ.TKL(5): CLP filename missing.\n"
      "PROJ.TKL(7): No source commands found in CLP...{ENDCLP sequence.\n"
      "PROJ.TKL(8): DOS command invalid in this location.\n"
      "PROJ.TKL(9): } command invalid in this location.\n"
      "PROJ.TKL(12): CLP command cannot be nested.\n"
      "PROJ.TKL(13): SECTION command invalid inside CLP...ENDCLP sequence.\n";
  EXPECT_EQ(messages(), expected);
  EXPECT_FALSE(run.ran);
  EXPECT_FALSE(run.os.exists("ONE.CLP"));
  expect_clean();
}

TEST_F(GroupsTest, SequenceLeftOpenGivesNoStepAndNoEntry) {
  run.os.add_file("A.PRG", "");
  go("CLP APP\n"
     "FILE A\n");
  EXPECT_EQ(messages(), "");
  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + trailer(true)));
  EXPECT_EQ(run.lnk, "");
  EXPECT_FALSE(run.os.exists("APP.CLP"));
  expect_clean();
}

TEST_F(GroupsTest, SectionsReachTheScriptsOnly) {
  struct Case {
    std::string linker;  // the LINKER line, empty for the default
    std::string lnk;
    std::string link_line;
  };
  const std::string script =
      "FILE MAIN.OBJ\nSECTION INTO OVL1\nFILE A.OBJ\nSECTION\nFILE B.OBJ\nFILE C.OBJ\n"
      "SECTION\nSECTION INTO OVL2\nFILE GRP.OBJ\n";
  const std::vector<Case> cases = {
      {"", script, "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT"},
      {"LINKER BLINKER @$F$\n", script, "BLINKER @TRELKPER.LNK >>.\\TRELK.OUT"},
      {"LINKER LINK @$F$\n", "MAIN.OBJ+\nA.OBJ+\nB.OBJ+\nC.OBJ+\nGRP.OBJ\nMAIN\n\n\n",
       "LINK @TRELKPER.LNK >>.\\TRELK.OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linker);
    Build t;
    for (const char* name : {"MAIN.PRG", "A.PRG", "B.PRG", "C.PRG", "D.PRG"})
      t.run.os.add_file(name, "");
    t.run.os.tick();
    for (const char* name : {"MAIN.OBJ", "A.OBJ", "B.OBJ", "C.OBJ", "GRP.OBJ"})
      t.run.os.add_file(name, "");
    t.go(c.linker +
         "FILE MAIN\n"
         "SECTION INTO ovl1 FILE A\n"
         "SECTION FILE B,C\n"
         "SECTION\n"
         "SECTION INTO OVL2 CLP GRP\n"
         "FILE D\n"
         "ENDCLP\n");
    EXPECT_EQ(t.messages(), "Nothing needed compiling.\n");
    ASSERT_TRUE(t.run.ran);
    EXPECT_EQ(t.run.lnk, MemoryRun::crlf(c.lnk));
    EXPECT_EQ(t.run.bat, MemoryRun::crlf("Echo off\n" + trailer(false, c.link_line)));
  }
}

TEST_F(GroupsTest, SectionClosesTheControlPhase) {
  run.os.add_file("A.PRG", "");
  run.os.tick();
  run.os.add_file("A.OBJ", "");
  go("SECTION\nFILE A\n");
  EXPECT_EQ(messages(), "Nothing needed compiling.\n");
  ASSERT_TRUE(run.ran);
  // The kind was settled by SECTION itself, so its line reached the script.
  EXPECT_EQ(run.lnk, MemoryRun::crlf("SECTION\nFILE A.OBJ\n"));

  Build late;
  late.run.os.add_file("A.PRG", "");
  late.go("SECTION\nOBJDIR OBJ\nFILE A\n");
  EXPECT_EQ(late.messages(), "PROJ.TKL(2): OBJDIR command out of sequence.\n");
  EXPECT_FALSE(late.run.ran);
}

// A NAME.CLP that TRELK did not make (its journal does not name it) is the
// user's own: the group that would replace it stops the run before anything
// is run, and the file stays as it was. A link of the name holds nothing of
// the user's and is no reason to stop.
TEST_F(GroupsTest, AUsersOwnClpFileIsNeverReplaced) {
  run.os.add_file("A.PRG", "");
  run.os.add_file("APP.CLP", "MINE.PRG\r\n");
  run.os.tick();
  run.os.add_file("B.PRG", "");
  go("CLP APP\n"
     "FILE A,B\n"
     "ENDCLP\n");
  EXPECT_EQ(messages(), "PROJ.TKL(3): APP.CLP is not a file TRELK made: it is left as it is, and nothing was run.\n");
  EXPECT_FALSE(run.ran);
  EXPECT_EQ(run.status, 1);
  ASSERT_TRUE(run.os.exists("APP.CLP"));
  EXPECT_EQ(run.os.file("APP.CLP")->contents, "MINE.PRG\r\n");
}

}  // namespace
