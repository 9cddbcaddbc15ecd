#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/steps/DosLines.h"
#include "trelk/core/MacroExpansion.h"

namespace {

// $*$ without a number stands for level 1. In DOS, If ERRORLEVEL n holds for exit code n and
// above, so STAR3 acts on 3, 4 and so on. The mixed letter case is part of the expected text.
const std::string STAR1 = "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
const std::string STAR3 = "If eRrOrLeVeL 3 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
const std::string STAR255 = "If eRrOrLeVeL 255 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
// In many tables this comes second, after the error that caused it, and the text behind the faulty
// macro is lost: echo $KN$ $Q$ rest stops after PLINK86.
const std::string NO_END = "T.TKL(7): Macro error.  No terminating $\n";

// A message as printed for line 7 of T.TKL.
std::string msg(const std::string& text) { return "T.TKL(7): " + text + "\n"; }

using trelk_test::crlf;

// One F macro: the line, its expansion and the console.
struct FileCase {
  std::string line;
  // Holds the whole line, command word included.
  std::string expanded;
  std::string console;
};

// A RunState in the interpretation pass, reading lines as the line reader does,
// with the current step C:\SRC\MAIN.ASM and the batch file open.
class DosLinesTest : public ::testing::Test, protected trelk_test::StateFixture {
 protected:
  void SetUp() override {
    rs.run.command_file_name = "T.TKL";
    rs.line.pass = 2;
    // The directory carries its own trailing backslash, because the parts are put together without
    // a separator: $FNP$ gives MAINC:\SRC\.
    rs.step.dir = "C:\\SRC\\";
    rs.step.name = "MAIN";
    rs.step.ext = ".ASM";
    open_batch();
  }

  // Reads one line at line 7: split and expanded by the line reader.
  void read(const std::string& line) {
    // The number is set before each line so that messages start with T.TKL(7), as msg and NO_END
    // expect.
    rs.diag.line_number = 7;
    rs.line.buffer = line;
    trelk::split_line(rs);
  }

  // Reads the line and writes it as a DOS line.
  void dos(const std::string& line) {
    read(line);
    trelk::write_dos_line(rs);
  }

  // The F macro's value on a line read with the current settings.
  std::string expand(const std::string& line) {
    read(line);
    return rs.macro.expanded_line;
  }

  // Expands each line and compares the expanded line and the whole console.
  void check_expansions(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
      os.console.clear();
      EXPECT_EQ(expand(c.line), c.expanded) << c.line;
      EXPECT_EQ(os.console, c.console) << c.line;
    }
  }

  // Makes the current step the CLP sequence APP of .PRG with members A.PRG and C:\SRC\B.PRG.
  void clp_sequence(const std::string& list_file = "APP.CLP") {
    // After this the step's extension is that of the list, .CLP, and clp_ext is that of its
    // sources. An empty list_file adds no list, which lets a test supply its own.
    rs.clp.in_sequence = true;
    rs.clp.name = "APP";
    rs.step.dir = ".\\";
    rs.step.name = "APP";
    rs.step.ext = ".CLP";
    rs.step.clp_ext = ".PRG";
    if (!list_file.empty()) os.add_file(list_file, "A.PRG\r\nC:\\SRC\\B.PRG\r\n");
  }
};

// One DOS line: /1 state, line, what it adds to the batch file, the console.
struct DosCase {
  bool redirect_compile;
  std::string line;
  std::string written;
  std::string console;
};

TEST_F(DosLinesTest, WritesLinesWithRedirection) {
  // Of $<$ and $>$ on one line the later one wins, and both override the /1 state. Blanks behind
  // the text are kept, so the second case has three before >>. A $*$ macro drops what follows it
  // and is not redirected, but text in front of it is an error and nothing is written. Levels 1 to
  // 255 are accepted, while 0 and 256 are reported and still leave an otherwise empty line.
  // Percent signs pass through unchanged, so the text must not serve as a format string.
  const std::vector<DosCase> cases = {
      {true, "DOS masm $F$;", "masm C:\\SRC\\MAIN.ASM; >>.\\TRELK.OUT\n", ""},
      {true, "  dos   Echo MiXed   case  ", "Echo MiXed   case   >>.\\TRELK.OUT\n", ""},
      {true, "DOS echo $<$kept quiet", "echo kept quiet\n", ""},
      {false, "DOS echo plain", "echo plain\n", ""},
      {false, "DOS echo $>$forced", "echo forced >>.\\TRELK.OUT\n", ""},
      {false, "DOS $<$$>$later counts", "later counts >>.\\TRELK.OUT\n", ""},
      {true, "DOS $>$$<$later counts", "later counts\n", ""},
      {true, "DOS for %%f in (*.obj) do echo %%f %s %d",
       "for %%f in (*.obj) do echo %%f %s %d >>.\\TRELK.OUT\n", ""},
      {true, "DOS", " >>.\\TRELK.OUT\n", ""},
      {false, "DOS   ", "\n", ""},
      {true, "DOS $*$", STAR1 + "\n", ""},
      {false, "DOS $>$$*$", STAR1 + "\n", ""},
      {true, "DOS $*3$ ECHO gone", STAR3 + "\n", ""},
      {true, "DOS     $*255$", STAR255 + "\n", ""},
      {true, "DOS ECHO done $*$", "", msg("Macro error.  The * macro must be the only data on the line.")},
      {true, "DOS $*0$", " >>.\\TRELK.OUT\n", msg("Macro error.  ERRORLEVEL number out of range.")},
      {true, "DOS $*256$", " >>.\\TRELK.OUT\n", msg("Macro error.  ERRORLEVEL number out of range.")},
      {true, "DOS $*99999999999999999999999$", " >>.\\TRELK.OUT\n",
       msg("Macro error.  ERRORLEVEL number out of range.")},
      {true, "DOS x $*1a$", "x  >>.\\TRELK.OUT\n",
       msg("Macro error.  Characters inside the * macro must be numeric.") + NO_END},
      {true, "DOS echo $KN$ $Q$ rest", "echo PLINK86  >>.\\TRELK.OUT\n",
       msg("Macro error.  Unknown macro.") + NO_END},
  };
  for (const DosCase& c : cases) {
    os.files.clear();
    os.console.clear();
    // The flag stays set once an error occurs, so it has to be cleared for the comparison with
    // this case's console.
    rs.diag.error_flag = false;
    // Clearing the files removed the batch file, so a new one is opened for each case.
    open_batch();
    rs.flags.redirect_compile = c.redirect_compile;
    dos(c.line);
    EXPECT_EQ(bat(), crlf(c.written)) << c.line;
    EXPECT_EQ(os.console, c.console) << c.line;
    EXPECT_EQ(rs.diag.error_flag, !c.console.empty()) << c.line;
  }
}

TEST_F(DosLinesTest, SeveralLinesMakeOneBatchText) {
  // The first line shows that redirection is on by default. The $*$ line after it gets none, and
  // $<$ switches it off for the last.
  dos("DOS tasm /ml $FPN$,$FN$.obj;");
  dos("DOS $*$");
  dos("DOS echo $<$done");
  EXPECT_EQ(bat(), crlf("tasm /ml C:\\SRC\\MAIN,MAIN.obj; >>.\\TRELK.OUT\n" + STAR1 + "\necho done\n"));
  EXPECT_EQ(os.console, "");
}

TEST_F(DosLinesTest, StarMacroOnlyOnDosLines) {
  read("FLAGS $*$");
  // The refused macro leaves no text, and star_used stays false, so the line does not count as an
  // ERRORLEVEL line.
  EXPECT_EQ(rs.macro.expanded_line, "FLAGS ");
  EXPECT_EQ(os.console, msg("Macro error.  The * macro is not valid with this command."));
  EXPECT_FALSE(rs.macro.star_used);
}

TEST_F(DosLinesTest, FileMacroForASource) {
  // The letters P, N and E are written in the order given, and C equals E for a plain source. The
  // forms for lists, * with a separator and 1, treat a single source as a list of one. Every
  // invalid letter gets its own message, so $FNQZ$ reports two.
  check_expansions({
      {"DOS $F$", "DOS C:\\SRC\\MAIN.ASM", ""},
      {"DOS $FPN$", "DOS C:\\SRC\\MAIN", ""},
      {"DOS $fn$", "DOS MAIN", ""},
      {"DOS $FNP$", "DOS MAINC:\\SRC\\", ""},
      {"DOS $FE$ $FC$", "DOS .ASM .ASM", ""},
      {"DOS $F*,N$", "DOS MAIN", ""},
      {"DOS $F*,$", "DOS C:\\SRC\\MAIN.ASM", ""},
      {"DOS $F1N$", "DOS MAIN", ""},
      {"DOS a$FQ$b", "DOS a", msg("Macro error.  Invalid character.")},
      {"DOS a$FNQZ$b", "DOS a",
       msg("Macro error.  Invalid character.") + msg("Macro error.  Invalid character.")},
      {"DOS a$FN*,$", "DOS a", msg("Macro error.  * must be the first character after $F") + NO_END},
      {"DOS a$FE1$", "DOS a", msg("Macro error.  1 must be the first character after $F") + NO_END},
      {"DOS a$F*", "DOS a", msg("Macro error.  Filename separator missing.") + NO_END},
      {"DOS a$FN", "DOS a", NO_END},
      {"FLAGS $F$", "FLAGS ", msg("Macro error.  The $F$ macro is not valid with current command.") + NO_END},
  });
}

TEST_F(DosLinesTest, FileMacroOnTheLinkerLine) {
  // On this command $F$ gives the link file, TRELKPER.LNK, and not the current step. $>$ leaves no
  // text and only sets force_redirect.
  read("LINKER PLINK86 @$F$ $>$");
  EXPECT_EQ(rs.macro.expanded_line, "LINKER PLINK86 @TRELKPER.LNK ");
  EXPECT_TRUE(rs.macro.linkfile_named);
  EXPECT_TRUE(rs.macro.force_redirect);
  read("LINKER x $FN$/$FE$/$FC$");
  EXPECT_EQ(rs.macro.expanded_line, "LINKER x TRELKPER/.LNK/.LNK");
  // A line without the macro must clear the flag that an earlier line had set.
  read("LINKER x");
  EXPECT_FALSE(rs.macro.linkfile_named);
  EXPECT_EQ(os.console, "");
}

TEST_F(DosLinesTest, FileMacroForAClpSequence) {
  clp_sequence();
  // A plain $F$ names the list itself, * joins all its members with the separator that follows,
  // and 1 picks the first member. $F1P$ is empty because A.PRG has no directory.
  check_expansions({
      {"DOS $F$", "DOS .\\APP.CLP", ""},
      {"DOS $FN$", "DOS APP", ""},
      {"DOS $FE$", "DOS .CLP", ""},
      {"DOS $FC$", "DOS .PRG", ""},
      {"DOS $F*+$", "DOS A.PRG+C:\\SRC\\B.PRG", ""},
      {"DOS $F*,N$", "DOS A,B", ""},
      {"DOS $F*,NP$", "DOS A,C:\\SRC\\B", ""},
      {"DOS $F* PNEC$", "DOS A.PRG C:\\SRC\\B.PRG", ""},
      {"DOS $F*;CE$", "DOS .PRG;.PRG", ""},
      {"DOS $F1$", "DOS A.PRG", ""},
      {"DOS $F1N$", "DOS A", ""},
      {"DOS [$F1E$] [$F1C$]", "DOS [.PRG] [.PRG]", ""},
      {"DOS $F1P$", "DOS ", ""},
  });
  // A sequence extension unlike the members' tells C from E.
  rs.step.clp_ext = ".PRX";
  // In a member list E is the member's own extension and C is the sequence's. Given both, the
  // later letter decides and just one extension is written: CE gives .PRG and EC gives .PRX.
  check_expansions({
      {"DOS $FC$ $FE$", "DOS .PRX .CLP", ""},
      {"DOS $F*;NC$", "DOS A.PRX;B.PRX", ""},
      {"DOS $F*;CE$", "DOS .PRG;.PRG", ""},
      {"DOS $F*;EC$", "DOS .PRX;.PRX", ""},
  });
}

TEST_F(DosLinesTest, ClpMemberListFallbackAndFailure) {
  // There is no APP.CLP here, so the members have to come from TRELKPER.CLP.
  clp_sequence("TRELKPER.CLP");
  EXPECT_EQ(expand("DOS $F*,N$"), "DOS A,B");
  EXPECT_EQ(os.console, "");

  // With both lists gone, $F*,$ falls back to .\APP.CLP and $F1N$ to APP, while $F*,N$ gives
  // nothing. Each of the three macros reports the failure once.
  os.files.clear();
  os.console.clear();
  // Not a macro error: the line goes on, but the run is marked failed.
  EXPECT_EQ(expand("DOS [$F*,N$] [$F*,$] [$F1N$] $KN$"), "DOS [] [.\\APP.CLP] [APP] PLINK86");
  EXPECT_EQ(os.console, msg("Unable to open .CLP file.") + msg("Unable to open .CLP file.") +
                            msg("Unable to open .CLP file."));
  EXPECT_TRUE(rs.diag.error_flag);
}

TEST_F(DosLinesTest, LargeClpListIsCutAtTheLine) {
  clp_sequence("");
  std::string list;
  // Each entry takes at least 19 bytes, so the list exceeds 380000 bytes and far outgrows the
  // line.
  for (int i = 0; i < 20000; ++i) list += "C:\\SOURCES\\M" + std::to_string(i) + ".PRG\r\n";
  os.add_file("APP.CLP", list);
  std::string line = expand("DOS x $F*+$ tail");
  // The expansion stops at 254 characters without a message, so the word tail is lost.
  ASSERT_EQ(line.size(), 254u);
  EXPECT_EQ(line.substr(0, 28), "DOS x C:\\SOURCES\\M0.PRG+C:\\S");
  EXPECT_EQ(os.console, "");
}

}  // namespace
