#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/ExpectedBatch.h"
#include "tests/support/MemoryRun.h"
#include "trelk/help/HelpScreens.h"

// Whole runs where macros, DOS lines, rules, CLP sequences, sections and the
// preprocessor meet: what one piece hands the next must come out right in the
// files and on the console.
namespace {

using trelk_test::MemoryRun;

using trelk_test::SPACER;
const std::string STAR1 = "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";

// What every run prints before its first message.
std::string run_header() {
  platform::MemoryPlatform banner;
  trelk::show_banner(banner);
  return "\n\n" + banner.console + "\n";
}

// The trailer with the default flags after at least one compile step.
std::string trailer(const std::string& link_line = trelk_test::DEFAULT_LINK_LINE) {
  return trelk_test::trailer(true, link_line);
}

// The built-in step of NAME.PRG in the current directory, object here too.
std::string clipper_step(const std::string& name) {
  return SPACER + "Echo --- Compiling: " + name + ".PRG to .\\" + name + ".OBJ ---\n" + "Clipper " + name +
         " -m >>.\\TRELK.OUT\n" + "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" +
         "If ERRORLEVEL 1 Erase .\\" + name + ".OBJ >NUL:\n";
}

// A run of PROJ.TKL (lines given with "\n"). Files the batch file would see
// are captured when it starts; with /!Z the kept temporaries can be read after.
struct Project {
  MemoryRun run;
  std::vector<std::string> watched;
  std::vector<std::pair<std::string, std::string>> at_run;

  Project() {
    auto capture = run.os.on_run;
    run.os.on_run = [this, capture](platform::MemoryPlatform& p) {
      capture(p);
      for (const std::string& name : watched)
        if (const auto* f = p.file(name)) at_run.emplace_back(name, f->contents);
    };
  }

  void add(const std::string& name, const std::string& contents = "") { run.os.add_file(name, contents); }

  void go(const std::string& text, std::vector<std::string> flags = {}) {
    run.os.add_file("PROJ.TKL", MemoryRun::crlf(text));
    flags.insert(flags.begin(), "PROJ");
    run.run(flags);
  }

  // A file as it stands after the run, "" when it is gone.
  std::string left(const std::string& name) const {
    const auto* f = run.os.file(name);
    return f ? f->contents : std::string();
  }

  // A watched file as the batch file would have found it.
  std::string seen(const std::string& name) const {
    for (const auto& [n, contents] : at_run)
      if (n == name) return contents;
    return "<absent>";
  }

  std::string console() const { return run.os.console; }
};

std::string crlf(const std::string& text) { return MemoryRun::crlf(text); }

}  // namespace

// ---------------------------------------------------------------- rules

// A foreign line ends the rule where it is defined, so the replay stops there
// too: the DOS line behind it was refused as a command of its own.
TEST(MacroRunRules, ForeignLineEndsTheBodyAtDefinitionAndAtReplay) {
  Project t;
  t.add("A.ASM");
  t.go("EXT .ASM\n"         // 1
       "DOS masm $FN$;\n"   // 2
       "FILE X\n"           // 3: ends the rule where it is defined
       "DOS link $FN$\n"    // 4: no longer part of the rule
       "ENDEXT\n"           // 5
       "FILE A.ASM\n",      // 6
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  EXPECT_EQ(t.console(), run_header() +
                             "PROJ.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n"
                             "PROJ.TKL(4): DOS command invalid in this location.\n"
                             "PROJ.TKL(5): ENDEXT command without matching EXT command.\n"
                             "PROJ.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"),
            crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" + "masm A; >>.\\TRELK.OUT\n"));
}

TEST(MacroRunRules, PrgRuleCompilesGroupsAndSingleSources) {
  Project t;
  for (const char* name : {"A.PRG", "B.PRG", "M.PRG"}) t.add(name);
  t.go("EXT .PRG\n"
       "DOS cl $YC$ $F$ $F*+$ $FC$\n"
       "DOS $*$\n"
       "ENDEXT\n"
       "CLP APP\n"
       "FILE A,B\n"
       "ENDCLP\n"
       "FILE M\n");
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  // Outside a group "*+" changes nothing and C is the source's own extension.
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: .\\APP.CLP (.PRG) to .\\APP.OBJ ---\n" +
                            "cl CLP .\\APP.CLP A.PRG+B.PRG .PRG >>.\\TRELK.OUT\n" + STAR1 + SPACER +
                            "Echo --- Compiling: M.PRG to .\\M.OBJ ---\n" +
                            "cl NOTCLP M.PRG M.PRG .PRG >>.\\TRELK.OUT\n" + STAR1 + trailer()));
  EXPECT_EQ(t.run.lnk, crlf("FILE APP.OBJ\nFILE M.OBJ\n"));
}

// A rule replayed inside a group names its own lines in messages; the lines
// after the group keep their numbers.
TEST(MacroRunRules, ReplayInsideAGroupReportsTheRulesLines) {
  Project t;
  for (const char* name : {"A.ASM", "B.ASM"}) t.add(name);
  t.go("EXT .ASM\n"          // 1
       "DOS masm $FQ$\n"     // 2: read at definition and at the replay
       "ENDEXT\n"            // 3
       "CLP APP.ASM\n"       // 4
       "FILE A.ASM,B.ASM\n"  // 5
       "ENDCLP\n"            // 6
       "ECHO $\n",           // 7
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  const std::string bad = "PROJ.TKL(2): Macro error.  Invalid character.\n";
  EXPECT_EQ(t.console(), run_header() + bad + bad + "PROJ.TKL(7): Incomplete macro\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"),
            crlf("Echo off\n" + SPACER + "Echo --- Compiling: .\\APP.CLP (.ASM) to .\\APP.OBJ ---\n" +
                 "masm  >>.\\TRELK.OUT\n"));
}

// A block without DOS lines falls back to the rule; the replay and the block's
// own lines keep their numbers, and so does the line after the block.
TEST(MacroRunRules, BlockWithoutDosLinesUsesTheRule) {
  Project t;
  t.add("X.ASM");
  t.add("X.INC");
  t.go("EXT .ASM\n"        // 1
       "DOS masm $FN$\n"   // 2
       "DOS tail $\n"      // 3: at definition and at the replay
       "ENDEXT\n"          // 4
       "{FILE X.ASM\n"     // 5
       "INC X.INC\n"       // 6
       "LIB y\n"           // 7: read once, while the includes are checked
       "}\n"               // 8
       "ECHO $\n",         // 9
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  EXPECT_EQ(t.console(), run_header() + "PROJ.TKL(3): Incomplete macro\n" +
                             "PROJ.TKL(7): Invalid command.  Expecting INC, DOS, or }.\n" +
                             "PROJ.TKL(3): Incomplete macro\n" + "PROJ.TKL(9): Incomplete macro\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"), crlf("Echo off\n" + SPACER + "Echo --- Compiling: X.ASM to .\\X.OBJ ---\n" +
                                         "masm X >>.\\TRELK.OUT\n" + "tail  >>.\\TRELK.OUT\n"));
  // The failed line goes to the script as far as it was expanded.
  EXPECT_EQ(t.left("TRELKPER.LNK"), crlf("FILE X.OBJ\nECHO \n"));
}

// ---------------------------------------------------------------- CLP sequences

// The group's DOS lines read the member list from NAME.CLP, which replaced an
// old file of that name; the member outside is copied in first and removed
// after the run, with the CLP file.
TEST(MacroRunGroups, EndclpLinesSeeTheRenamedMemberList) {
  Project t;
  t.add("A.PRG");
  t.add("SUB\\B.PRG");
  t.add("APP.CLP", "OLD.PRG\r\n");
  t.add("TRELK.JNL", "TRELK journal\r\nCLP APP.CLP\r\n");  // left by a run cut short: TRELK's own
  t.watched = {"APP.CLP", "TRELKPER.CLP"};
  t.run.os.on_run = [&t, capture = t.run.os.on_run](platform::MemoryPlatform& p) {
    capture(p);
    p.add_file("B.PRG", "");  // what the copy line does
  };
  t.go("CLP APP\n"
       "FILE A\n"
       "FILE SUB\\B\n"
       "{ENDCLP\n"
       "DOS clipper @$F$ $F*+$ $F*,NP$ $F1N$ $F1E$ $FC$ $YC$ 100%\n"
       "DOS $*$\n"
       "}\n");
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  EXPECT_EQ(t.run.bat, crlf("Echo off\nCopy SUB\\B.PRG .\\B.PRG >NUL:\n" + SPACER +
                            "Echo --- Compiling: .\\APP.CLP (.PRG) to .\\APP.OBJ ---\n"
                            "clipper @.\\APP.CLP A.PRG+SUB\\B.PRG A,SUB\\B A .PRG .PRG CLP 100% >>.\\TRELK.OUT\n" +
                            STAR1 + trailer()));
  EXPECT_EQ(t.run.lnk, crlf("FILE APP.OBJ\n"));
  EXPECT_EQ(t.seen("APP.CLP"), "A.PRG\r\nSUB\\B.PRG\r\n");
  EXPECT_EQ(t.seen("TRELKPER.CLP"), "<absent>");
  for (const char* gone : {"APP.CLP", "B.PRG", "TRELKPER.CLP", "TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$",
                           "TKDUMM.TK$"})
    EXPECT_FALSE(t.run.os.exists(gone)) << gone;
  EXPECT_TRUE(t.run.os.exists("SUB\\B.PRG"));
}

// Every reading of a member line repeats its macro errors with the line's own
// number: the scan, the recheck for the OBJALT directory and the copy pass.
TEST(MacroRunGroups, RereadMembersReportAgainWithTheirNumbers) {
  Project t;
  t.add("A.PRG");
  t.add("C:\\ALT\\B.PRG");
  t.add("M.PRG");
  t.go("OBJALT ALTOBJ C:\\ALT\n"  // 1
       "CLP APP\n"                // 2
       "FILE A $\n"               // 3
       "\n"                       // 4
       "FILE C:\\ALT\\B\n"        // 5
       "ENDCLP\n"                 // 6
       "FILE M $\n",              // 7
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  const std::string member = "PROJ.TKL(3): Incomplete macro\n";
  EXPECT_EQ(t.console(), run_header() + member + member + member + "PROJ.TKL(7): Incomplete macro\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"),
            crlf("Echo off\nCopy C:\\ALT\\B.PRG .\\B.PRG >NUL:\n" + SPACER +
                 "Echo --- Compiling: .\\APP.CLP (.PRG) to ALTOBJ\\APP.OBJ ---\n"
                 "Clipper @APP -oALTOBJ >>.\\TRELK.OUT\n"
                 "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                 "If ERRORLEVEL 1 Erase ALTOBJ\\APP.OBJ >NUL:\n" +
                 clipper_step("M")));
  EXPECT_EQ(t.left("TRELKPER.LNK"), crlf("FILE ALTOBJ\\APP.OBJ\nFILE M.OBJ\n"));
  EXPECT_FALSE(t.run.os.exists("APP.CLP"));
  EXPECT_FALSE(t.run.os.exists("TRELKPER.CLP"));
}

// An {ENDCLP block's DOS lines are read twice when the group is compiled (the
// probe and the step), once when it is skipped.
TEST(MacroRunGroups, EndclpLinesReportOncePerReading) {
  struct Case {
    bool up_to_date;
    int reports;
  };
  for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
    SCOPED_TRACE(c.up_to_date);
    Project t;
    t.add("A.PRG");
    t.run.os.tick();
    if (c.up_to_date) t.add("APP.OBJ");
    t.go("CLP APP\n"
         "FILE A\n"
         "{ENDCLP\n"
         "DOS clipper $ZQ$\n"  // 4
         "}\n");
    EXPECT_FALSE(t.run.ran);
    std::string expected = run_header();
    for (int i = 0; i < c.reports; ++i)
      expected += "PROJ.TKL(4): Macro error.  Unknown macro character.\n"
                  "PROJ.TKL(4): Macro error.  No terminating $\n";
    EXPECT_EQ(t.console(), expected);
  }
}

// Without its work file the sequence never opens: its members are ordinary
// sources and its closing command has no sequence to close.
TEST(MacroRunGroups, WorkFileThatCannotBeMadeLeavesNoSequence) {
  Project t;
  t.add("A.PRG");
  t.run.os.fail_create.push_back("TRELKPER.CLP");
  t.go("CLP APP\n"
       "FILE A\n"
       "ENDCLP\n",
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  EXPECT_EQ(t.console(), run_header() + "PROJ.TKL(1): Unable to open temporary file TRELKPER.CLP\n" +
                             "PROJ.TKL(3): ENDCLP without CLP.\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"), crlf("Echo off\n" + clipper_step("A")));
  EXPECT_EQ(t.left("TRELKPER.LNK"), crlf("FILE A.OBJ\n"));
}

// ---------------------------------------------------------------- sections

TEST(MacroRunSections, BlockFormOnTheSectionLine) {
  Project t;
  for (const char* name : {"A.ASM", "B.ASM", "C.PRG", "D.PRG"}) t.add(name);
  t.go("SECTION INTO ovl1 {FILE A.ASM, B.ASM\n"
       "DOS masm $FN$;\n"
       "DOS $*$\n"
       "}\n"
       "SECTION {FILE C\n"
       "}\n"
       "FILE D\n");
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
                            "masm A; >>.\\TRELK.OUT\n" + STAR1 + SPACER +
                            "Echo --- Compiling: B.ASM to .\\B.OBJ ---\n" + "masm B; >>.\\TRELK.OUT\n" + STAR1 +
                            clipper_step("C") + clipper_step("D") + trailer()));
  EXPECT_EQ(t.run.lnk, crlf("SECTION INTO OVL1\nFILE A.OBJ\nFILE B.OBJ\nSECTION\nFILE C.OBJ\nFILE D.OBJ\n"));
}

// ---------------------------------------------------------------- preprocessor and identifiers

// Macros see the table as preprocessing left it: /D first, then the kept
// /DEFINE and /UNDEF lines, wherever they stand; the directive lines and the
// other procedure's lines are empty in the preprocessed file.
TEST(MacroRunIdentifiers, MacrosSeeTheTableAfterPreprocessing) {
  Project t;
  t.add("T.ASM");
  t.run.os.set_env("ROOT", "C:\\Work");
  const std::string dos_line = "DOS echo $=A$ [$=MODE$] $==N1$ [$==N2$] $==n3$=$==V3$ $==V4$ $=late$ $=P$ [$==N99$]";
  t.go("PROCEDURE DBG\n"              // 1
       "FILE X\n"                     // 2
       "RETURN\n"                     // 3
       "PROCEDURE REL\n"              // 4
       "/DEFINE A 2\n"                // 5
       "/ifdef debug\n"               // 6
       "/DEFINE MODE Debug  Build\n"  // 7
       "/ELSE\n"                      // 8
       "/DEFINE MODE Release\n"       // 9
       "/ENDIF\n"                     // 10
       "{FILE T.ASM\n"                // 11
       + dos_line + "\n"              // 12
       "}\n"                          // 13
       "/UNDEF A\n"                   // 14
       "/DEFINE LATE yes\n"           // 15
       "/DEFINE P $%ROOT$\\x\n"       // 16
       "RETURN\n"                     // 17
       "FILE NOTREAD\n",              // 18
       {"REL", "/Ddebug", "/DA=1", "/!Z"});
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  // DEBUG is entry 1; the /D entry of A (2) was removed and reads empty.
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: T.ASM to .\\T.OBJ ---\n" +
                            "echo 2 [Debug  Build] DEBUG [] A=2 Debug  Build yes C:\\Work\\x [] >>.\\TRELK.OUT\n" +
                            trailer()));
  EXPECT_EQ(t.left("TRELKPER.TK$"),
            crlf("PROCEDURE DBG\n\n\nPROCEDURE REL\n\n\n\n\n\n\n{FILE T.ASM\n" + dos_line +
                 "\n}\n\n\n\nRETURN\n"));
}

// /D A=1 and /DEFINE A 2: the first definition wins until /UNDEF removes it,
// before or after the line that uses it.
TEST(MacroRunIdentifiers, UndefUncoversTheNextDefinition) {
  struct Case {
    std::string before, after;  // lines before and after the block
    std::string value;
  };
  const std::vector<Case> cases = {
      {"", "", "1"},
      {"/UNDEF A\n", "", "2"},
      {"", "/UNDEF a\n", "2"},
      {"/UNDEF A\n", "/UNDEF A\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + "|" + c.after);
    Project t;
    t.add("T.ASM");
    t.go("/DEFINE A 2\n" + c.before + "{FILE T.ASM\nDOS echo [$=a$]\n}\n" + c.after, {"/DA=1"});
    ASSERT_TRUE(t.run.ran) << t.console();
    EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: T.ASM to .\\T.OBJ ---\n" + "echo [" +
                              c.value + "] >>.\\TRELK.OUT\n" + trailer()));
  }
}

// ---------------------------------------------------------------- DOS lines

// DOS lines are data: "%" and "$" from an environment value go out unchanged,
// a long value is cut with the line at 254 characters, and the redirection
// follows /1 unless the line says otherwise.
TEST(MacroRunDosLines, WrittenAsDataWithTheirRedirection) {
  Project t;
  t.add("A.ASM");
  const std::string long_value = "%s%n$=A$" + std::string(400, 'x');
  t.run.os.set_env("LONG", long_value);
  t.go("{FILE A.ASM\n"
       "DOS for %%f in (*.asm) do masm %%f;\n"
       "DOS echo quiet $<$\n"
       "DOS\n"
       "DOS $%long$ tail\n"
       "DOS   $*3$ ECHO gone\n"
       "}\n",
       {"/1-"});
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  const std::string cut = long_value.substr(0, 254 - 4);
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
                            "for %%f in (*.asm) do masm %%f;\n" + "echo quiet \n" + "\n" + cut + "\n" +
                            "If eRrOrLeVeL 3 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" +
                            "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" + SPACER +
                            "Echo --- Linking the object files ---\nPLINK86 @TRELKPER.LNK >>.\\TRELK.OUT\n"
                            ":TRELKEND\n" +
                            SPACER + "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n" + SPACER +
                            "Echo --- Displaying compiler/linker messages ---\nType TRELK.OUT\n" + SPACER +
                            "Echo ------------------------------------------------------------\n"
                            "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n:TRELKNOOUT\n"
                            "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
                            "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n"));
}

// A value holding a line feed (from the environment or a /D definition) ends
// the line there: it can never add a command line of its own to the batch file.
TEST(MacroRunDosLines, LineFeedInAValueEndsTheLine) {
  Project t;
  t.add("A.ASM");
  t.run.os.set_env("TWO", "echo one\nDel *.*");
  t.go("{FILE A.ASM\n"
       "DOS $%two$ tail\n"
       "DOS $=X$ tail\n"
       "}\n",
       {"/1-", "/K-", "/DX=echo three\nDel *.*"});
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
                            "echo one\n" + "echo three\n" + "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n"
                            ":TRELKEND\n" + SPACER +
                            "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
                            "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n"));
}

// A physical line longer than a read is two lines in the preprocessed file,
// so the numbers of the lines after it stay those of the command file.
TEST(MacroRunIdentifiers, LongLinesKeepTheLineNumbers) {
  Project t;
  const std::string comment = "* " + std::string(251, 'x');  // one full read
  t.go(comment + "ECHO $\n"  // lines 1 and 2
       "FILE M $\n",         // 3
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  EXPECT_EQ(t.console(), run_header() + "PROJ.TKL(2): Incomplete macro\n" + "PROJ.TKL(3): Incomplete macro\n" +
                             "PROJ.TKL(3): File M.PRG not found.\n");
  EXPECT_EQ(t.left("TRELKPER.TK$"), crlf("\nECHO $\nFILE M $\n"));
}

// An identifier's text is expanded in the line: its macros set the line's
// redirection and its values are cut with the line, while a "*" inside it
// still has to be the only thing on the DOS line.
TEST(MacroRunDosLines, IdentifierTextActsInTheLine) {
  Project t;
  t.add("A.ASM");
  t.run.os.set_env("LONG", std::string(200, 'y'));
  t.go("/DEFINE V $%LONG$$%LONG$\n"  // 1
       "/DEFINE Q $<$\n"             // 2
       "/DEFINE S $*4$\n"            // 3
       "{FILE A.ASM\n"               // 4
       "DOS a$=V$b\n"                // 5
       "DOS quiet$=Q$\n"             // 6
       "DOS $=S$\n"                  // 7
       "DOS x $=S$\n"                // 8: not the only data
       "}\n",                        // 9
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  // The check and the probe stop at the first DOS line: line 8 is read by the
  // step alone, and not written.
  EXPECT_EQ(t.console(), run_header() + "PROJ.TKL(8): Macro error.  The * macro must be the only data on the line.\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"),
            crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" + "a" + std::string(249, 'y') +
                 " >>.\\TRELK.OUT\n" + "quiet\n" + "If eRrOrLeVeL 4 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"));
}

// The rereadings of a group opened on a SECTION line start behind that line:
// the section is written once, and so is the group's object.
TEST(MacroRunSections, GroupOnTheSectionLineIsReadAgainBehindIt) {
  Project t;
  t.add("A.PRG");
  t.add("C:\\ALT\\B.PRG");
  t.run.os.add_directory("ALTOBJ");
  t.go("OBJALT ALTOBJ C:\\ALT\n"
       "SECTION INTO ovl CLP APP\n"
       "FILE A\n"
       "FILE C:\\ALT\\B\n"
       "ENDCLP\n"
       "SECTION\n");
  EXPECT_EQ(t.console(), run_header());
  ASSERT_TRUE(t.run.ran);
  EXPECT_EQ(t.run.lnk, crlf("SECTION INTO OVL\nFILE ALTOBJ\\APP.OBJ\nSECTION\n"));
  EXPECT_EQ(t.run.bat, crlf("Echo off\nCopy C:\\ALT\\B.PRG .\\B.PRG >NUL:\n" + SPACER +
                            "Echo --- Compiling: .\\APP.CLP (.PRG) to ALTOBJ\\APP.OBJ ---\n"
                            "Clipper @APP -oALTOBJ >>.\\TRELK.OUT\n"
                            "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                            "If ERRORLEVEL 1 Erase ALTOBJ\\APP.OBJ >NUL:\n" +
                            trailer()));
}

// Faults of the command line's /D and of the preprocessor are printed, but the
// interpretation starts afresh: the build goes on without the faulty lines.
TEST(MacroRunIdentifiers, PreprocessorFaultsDoNotStopTheBuild) {
  Project t;
  t.add("A.ASM");
  t.go("/ELSE\n"                                // 1
       "/define\n"                              // 2
       "/DEFINE =X 1\n"                         // 3
       "/ELDEF X\n"                             // 4
       "/ENDIF\n"                               // 5
       "/DEFINE " + std::string(32, 'N') + "\n"  // 6
       "{FILE A.ASM\n"                          // 7
       "DOS echo [$=X$] [$==N1$]\n"             // 8
       "}\n",
       {"/D=X"});
  EXPECT_EQ(t.console(), run_header() + "[TRELK] /D identifiers must not start with =.\n" +
                             "PROJ.TKL(1): ELSE command found with no matching IFxxx command.\n" +
                             "PROJ.TKL(2): /DEFINE identifier name missing.\n" +
                             "PROJ.TKL(3): /DEFINE identifier must not start with =.\n" +
                             "PROJ.TKL(4): ELSExxx command found with no matching IFxxx command.\n" +
                             "PROJ.TKL(5): /ENDIF command found with no matching IFxxx command.\n" +
                             "PROJ.TKL(6): /DEFINE identifier > 31 characters.\n");
  ASSERT_TRUE(t.run.ran);
  EXPECT_EQ(t.run.bat, crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
                            "echo [] [] >>.\\TRELK.OUT\n" + trailer()));
}
