#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/MacroExpansion.h"

namespace {

using Setup = std::function<void(trelk::RunState&)>;

// One expansion: settings, the line, the expanded line and the whole console.
struct Case {
  const char* label;
  Setup setup;
  std::string text;
  std::string expected;
  // The complete console text, so an empty string also asserts that no message was printed.
  std::string console;
};

// A message as the diagnostics print it for line 7 of T.TKL.
std::string msg(const std::string& text) { return "T.TKL(7): " + text + "\n"; }

const std::string UNKNOWN = msg("Macro error.  Unknown macro.");
const std::string UNKNOWN_CHAR = msg("Macro error.  Unknown macro character.");
// Often follows another message: after a bad macro character the closing $ is still looked for at
// that place. $ZQ$ stops at Q and prints both messages, while $Z$ stops at the $ itself and prints
// only the first.
const std::string NO_END = msg("Macro error.  No terminating $");

void none(trelk::RunState&) {}

// A RunState on the in-memory DOS, as the line reader leaves it before expanding.
class MacroExpanderTest : public ::testing::Test, protected trelk_test::StateFixture {
 protected:
  // Line 7 of T.TKL, a DOS line.
  static void at_dos_line(trelk::RunState& state) {
    state.run.command_file_name = "T.TKL";
    state.diag.line_number = 7;
    state.line.command_word = "DOS";
  }

  // Prepares the fixture's own rs, used by the tests that call the expander directly; check() does
  // the same for each state it creates.
  void SetUp() override { at_dos_line(rs); }

  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // A new fixture per row keeps identifiers, settings, flags and console text of one row from
      // leaking into the next.
      trelk_test::StateFixture fresh;
      platform::MemoryPlatform& fresh_os = fresh.os;
      trelk::RunState& state = fresh.rs;
      at_dos_line(state);
      // Runs after at_dos_line, so a row could override those defaults too.
      c.setup(state);
      trelk::expand_macros(state, c.text);
      EXPECT_EQ(state.macro.expanded_line, c.expected) << c.label << ": " << c.text;
      EXPECT_EQ(fresh_os.console, c.console) << c.label << ": " << c.text;
      EXPECT_EQ(state.diag.error_flag, !c.console.empty()) << c.label << ": " << c.text;
    }
  }
};

TEST_F(MacroExpanderTest, PlainTextAndDollarPairs) {
  // The NUL row passes explicit lengths, 7 and 10, because a std::string built from a plain
  // literal would end at the NUL byte.
  check({
      {"plain line", none, "FILE main.prg, util", "FILE main.prg, util", ""},
      {"empty line", none, "", "", ""},
      {"double dollar", none, "ECHO $$5", "ECHO $5", ""},
      {"two pairs", none, "a$$$$b", "a$$b", ""},
      {"pair at the end", none, "a$$", "a$", ""},
      {"redirect unclosed", none, "a$<", "a", NO_END},
      {"percent untouched", none, "DOS for %%f in (*.c) do cc %%f", "DOS for %%f in (*.c) do cc %%f", ""},
      {"NUL byte passes", none, std::string("a\0b$KN$", 7), std::string("a\0bPLINK86", 10), ""},
  });
}

TEST_F(MacroExpanderTest, SettingsAndFlagStates) {
  auto settings = [](trelk::RunState& s) {
    s.control.ldir = "C:\\LIB";
    s.control.objdir = "OBJ";
    s.control.linkmap_text = "App.Map";
    s.control.linker_name = "BLINKER";
    s.control.fpath = "C:\\F;D:\\F";
    s.control.ipath = "C:\\I";
    s.control.lpath = "C:\\L";
    s.control.opath = "C:\\O";
    s.control.cliptemp_drive = "e";
    s.run.source_ext = ".PRX";
    s.run.include_ext = ".CH";
  };
  auto flipped = [](trelk::RunState& s) {
    s.flags.redirect_compile = false;
    s.flags.redirect_link = false;
    s.flags.force_compile = true;
    s.flags.link_objects = false;
    s.flags.line_numbers = false;
    s.flags.syntax_only = true;
  };
  // A backslash inside $DL\$ or $DO\$ is added only behind a directory that is not empty: C:\LIB
  // gives C:\LIB\, but an unset directory gives nothing, which avoids pointing at the root.
  check({
      {"KN default", none, "$KN$", "PLINK86", ""},
      {"kn lower", none, "$kn$", "PLINK86", ""},
      {"Kn mixed", none, "<$Kn$>", "<PLINK86>", ""},
      {"KN set", settings, "$KN$", "BLINKER", ""},
      {"KM", settings, "$KM$", "App.Map", ""},
      {"EF default", none, "$EF$$EI$", ".PRG.H", ""},
      {"EF/EI set", settings, "$EF$ $EI$", ".PRX .CH", ""},
      {"DL", settings, "$DL$", "C:\\LIB", ""},
      {"DL backslash", settings, "$DL\\$x", "C:\\LIB\\x", ""},
      {"DL empty", none, "[$DL$]", "[]", ""},
      {"DL backslash empty", none, "[$DL\\$]", "[]", ""},
      {"DO objdir", settings, "$DO$ $do\\$", "OBJ OBJ\\", ""},
      {"paths", settings, "$PF$|$PI$|$PL$|$PO$", "C:\\F;D:\\F|C:\\I|C:\\L|C:\\O", ""},
      {"VT as written", settings, "$VT$", "e", ""},
      {"YC outside", none, "$YC$", "NOTCLP", ""},
      {"YC inside", [](trelk::RunState& s) { s.clp.in_sequence = true; }, "$YC$", "CLP", ""},
      {"Z defaults", none, "$Z1$ $Z2$ $ZC$ $ZK$ $ZL$ $ZS$", "REDCOMP REDLINK NOALLCOMP LINK DEBUG NOSYNTAX",
       ""},
      {"Z flipped", flipped, "$Z1$ $Z2$ $ZC$ $ZK$ $ZL$ $ZS$",
       "NOREDCOMP NOREDLINK ALLCOMP NOLINK NODEBUG SYNTAX", ""},
  });
}

TEST_F(MacroExpanderTest, ClipperSwitches) {
  auto can_place = [](trelk::RunState& s) {
    s.planner.clipper_accepts_o = true;
    s.planner.clipper_accepts_t = true;
    s.control.objdir = "C:\\OBJ";
    s.control.cliptemp_seen = true;
    s.control.cliptemp_drive = "D";
  };
  // Each switch brings its own leading blank, so one that is off leaves no gap in the command.
  // $CO$ needs clipper_accepts_o, a non-empty objdir and syntax_only off; the rows take these away
  // one at a time.
  check({
      {"CL with /L", none, "[$CL$]", "[ -l]", ""},
      {"CL with /L-", [](trelk::RunState& s) { s.flags.line_numbers = false; }, "[$CL$]", "[]", ""},
      {"ZL with /L", none, "$ZL$", "DEBUG", ""},
      {"CO", can_place, "[$CO$]", "[ -oC:\\OBJ]", ""},
      {"CO under /S",
       [&](trelk::RunState& s) {
         can_place(s);
         s.flags.syntax_only = true;
       },
       "[$CO$]", "[]", ""},
      {"CO without -o", [](trelk::RunState& s) { s.control.objdir = "C:\\OBJ"; }, "[$CO$]", "[]", ""},
      {"CO empty dir", [](trelk::RunState& s) { s.planner.clipper_accepts_o = true; }, "[$CO$]", "[]", ""},
      {"CT", can_place, "[$CT$]", "[ -tD]", ""},
      {"CT not seen", [](trelk::RunState& s) { s.planner.clipper_accepts_t = true; }, "[$CT$]", "[]", ""},
      {"CQ needs only /Q", [](trelk::RunState& s) { s.flags.quiet = true; }, "[$CQ$]", "[ -q]", ""},
      {"CQ off", none, "[$CQ$$CS$$CV$]", "[]", ""},
      {"CS and CV",
       [](trelk::RunState& s) {
         s.flags.syntax_only = true;
         s.flags.assume_memvars = true;
       },
       "[$CS$$CV$]", "[ -s -v]", ""},
  });
}

TEST_F(MacroExpanderTest, OutputName) {
  auto output = [](trelk::RunState& s) { s.control.output_name = "C:\\BIN\\APP.EXE"; };
  // Letters after X pick parts of the output name in the order written, and may repeat: for
  // C:\BIN\APP.EXE, P gives C:\BIN\, N gives APP, and E or C gives .EXE, so $xcnn$ becomes
  // .EXEAPPAPP.
  check({
      {"X without OUTPUT", none, "[$X$]", "[]", ""},
      {"X", output, "$X$", "C:\\BIN\\APP.EXE", ""},
      {"XN", output, "$XN$", "APP", ""},
      {"XPN", output, "$XPN$", "C:\\BIN\\APP", ""},
      {"XNE", output, "$XNE$", "APP.EXE", ""},
      {"XEN written order", output, "$XEN$", ".EXEAPP", ""},
      {"xc lower, repeated", output, "$xcnn$", ".EXEAPPAPP", ""},
      {"X bad letter", output, "a $XNQ$ b", "a ", UNKNOWN_CHAR + NO_END},
      {"X unclosed", output, "a $XN", "a ", NO_END},
  });
}

TEST_F(MacroExpanderTest, EnvironmentAndIdentifiers) {
  auto env = [](trelk::RunState& s) {
    // The cast holds because the states here are built on the fixture's MemoryPlatform; set_env is
    // reached through that type.
    auto& m = static_cast<platform::MemoryPlatform&>(s.os);
    m.set_env("PATH", "C:\\DOS;C:\\Bin");
    // The order of these calls matters: the $==N and $==V forms select by position, so $==V3$
    // means P. Numbers 0 and 1, or no digits, all select FIRST.
    s.identifiers.add("FIRST", "one");
    s.identifiers.add("SECOND", "two");
    s.identifiers.add("P", "<$%PATH$>");
    // An identifier whose value refers to another identifier. Macros in a value are expanded one
    // level deep, so P and R work but Q must end in an error.
    s.identifiers.add("Q", "$=FIRST$");
    s.identifiers.add("R", "a$KN$b");
    // The longest name accepted; the table also tries 32 characters, which is refused with the
    // same message as a missing closing $.
    s.identifiers.add(std::string(31, 'L'), "long");
  };
  check({
      {"env", env, "$%PATH$", "C:\\DOS;C:\\Bin", ""},
      {"env name upper-cased", env, "$%path$", "C:\\DOS;C:\\Bin", ""},
      {"env unset", env, "[$%NOPE$]", "[]", ""},
      {"identifier", env, "$=first$-$=SECOND$", "one-two", ""},
      {"identifier undefined", env, "[$=NONE$]", "[]", ""},
      {"identifier of 31", env, "$=" + std::string(31, 'l') + "$", "long", ""},
      {"identifier of 32", env, "x$=" + std::string(32, 'L') + "$y", "x",
       msg("Macro error.  Identifier must be <= 31 charactrers.") + NO_END},
      {"identifier unclosed", env, "x$=FIRST", "x",
       msg("Macro error.  Identifier must be <= 31 charactrers.") + NO_END},
      {"==N0", env, "$==N0$", "FIRST", ""},
      {"==N1", env, "$==n1$", "FIRST", ""},
      {"==N2", env, "$==N2$", "SECOND", ""},
      {"==V no digits", env, "$==V$", "one", ""},
      {"==V2", env, "$==v2$", "two", ""},
      {"==N beyond table", env, "[$==N99$]", "[]", ""},
      {"==N huge number", env, "[$==N99999999999999999999999999$]", "[]", ""},
      {"== bad letter", env, "x$==Q1$", "x",
       msg("Macro error.  Character after == must be N or V.") + NO_END},
      {"== letter missing", env, "x$==$", "x", msg("Macro error.  Character after == must be N or V.")},
      {"==N non-digit", env, "x$==N1a$", "x",
       msg("Macro error.  No numeric characters found in identifier number argument.") + NO_END},
      {"nested env", env, "$=P$!", "<C:\\DOS;C:\\Bin>!", ""},
      {"nested two-letter", env, "$=R$", "aPLINK86b", ""},
      {"no second level", env, "x$=Q$y", "x", NO_END},
      {"nested number form", env, "$==V3$", "<C:\\DOS;C:\\Bin>", ""},
  });
}

TEST_F(MacroExpanderTest, ErrorsKeepTheTextBefore) {
  // Expansion stops at the first error, so a later valid macro is lost too: in the "rest dropped"
  // row the first $KN$ becomes PLINK86, then $KX$ fails and the last $KN$ is never reached.
  check({
      {"dollar blank", none, "ECHO $ x", "ECHO ", UNKNOWN + NO_END},
      {"trailing dollar", none, "ECHO $", "ECHO ", msg("Incomplete macro")},
      {"KN unclosed", none, "LINK $KN", "LINK ", NO_END},
      {"Z alone", none, "$Z$", "", UNKNOWN_CHAR},
      {"ZQ", none, "$ZQ$", "", UNKNOWN_CHAR + NO_END},
      {"Z at the end", none, "a$Z", "a", UNKNOWN_CHAR + NO_END},
      {"unknown kind", none, "a $Q$ b", "a ", UNKNOWN + NO_END},
      {"rest dropped", none, "keep $KN$ and $KX$ drop $KN$", "keep PLINK86 and ", UNKNOWN_CHAR + NO_END},
      {"DL double backslash", [](trelk::RunState& s) { s.control.ldir = "L"; }, "$DL\\\\$", "", NO_END},
  });
}

TEST_F(MacroExpanderTest, LineLimit) {
  auto long_env = [](trelk::RunState& s) {
    static_cast<platform::MemoryPlatform&>(s.os).set_env("BIG", std::string(1000, 'v'));
    s.identifiers.add("L", std::string(200, 'i'));
  };
  const std::string a250(250, 'a');
  // The sums all end at 254: 250 + 4 letters of PLINK86, 247 + 7, 1 + 253, 200 + 54, 100 + 154.
  // Once the line is full, the remaining text is not examined, so the unknown $Q$ behind it prints
  // nothing.
  check({
      {"value cut at 254", none, a250 + "$KN$", a250 + "PLIN", ""},
      {"rest dropped silently", none, a250 + "$KN$ $Q$ $", a250 + "PLIN", ""},
      {"value fills exactly", none, std::string(247, 'a') + "$KN$$Q$", std::string(247, 'a') + "PLINK86", ""},
      {"long env var", long_env, "x$%BIG$y", "x" + std::string(253, 'v'), ""},
      {"copying cut after a value", long_env, "$=L$" + std::string(100, 't') + "$Q$",
       std::string(200, 'i') + std::string(54, 't'), ""},
      {"nested value cut", long_env, std::string(100, 'a') + "$=L$$Q$",
       std::string(100, 'a') + std::string(154, 'i'), ""},
  });
}

TEST_F(MacroExpanderTest, RedirectAndStarFlags) {
  rs.macro.force_redirect = false;
  // Of the two redirect macros, the first one in the line decides: $>$ suppresses redirection
  // here, and the later $<$ has no effect beyond vanishing from the text.
  trelk::expand_macros(rs, "DOS $>$x$<$y");
  EXPECT_EQ(rs.macro.expanded_line, "DOS xy");
  EXPECT_TRUE(rs.macro.suppress_redirect);
  EXPECT_FALSE(rs.macro.force_redirect);

  trelk::expand_macros(rs, "DOS $<$$>$");
  // suppress_redirect was true after the call before, so this also shows that the flags do not
  // carry over from one line to the next.
  EXPECT_FALSE(rs.macro.suppress_redirect);
  EXPECT_TRUE(rs.macro.force_redirect);

  // A * macro reached through an identifier ends the whole line.
  rs.identifiers.add("S", "$>$$*4$ lost");
  trelk::expand_macros(rs, "DOS $=S$ also lost");
  EXPECT_EQ(rs.macro.expanded_line, "DOS If eRrOrLeVeL 4 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:");
  EXPECT_TRUE(rs.macro.star_used);
  EXPECT_TRUE(rs.macro.suppress_redirect);
  EXPECT_FALSE(rs.macro.force_redirect);
  EXPECT_EQ(os.console, "");
}

TEST_F(MacroExpanderTest, ReportMacroErrorUsesTextAsData) {
  rs.diag.line_number = 12;
  // The text holds printf-style markers that must come out unchanged; using it as a format string
  // would read arguments that do not exist.
  trelk::report_macro_error(rs, "Macro error.  %s %d");
  EXPECT_EQ(os.console, "T.TKL(12): Macro error.  %s %d\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_TRUE(rs.macro.failed);
  EXPECT_TRUE(rs.macro.stop_expansion);
}

// Garbage lines built from macro characters: whatever they hold, the line stays
// within 254 characters, and a message is printed exactly when the run is marked failed.
TEST_F(MacroExpanderTest, GarbageNeverOverrunsTheLine) {
  // The four dollar signs make macro starts and ends more frequent among the random characters.
  // The NUL is appended separately because the literal would end at it.
  const std::string alphabet = std::string("$$$$=*%<>FfXxCDEKPVYZ1NOLT\\,+ a9") + std::string(1, '\0');
  // A fixed seed makes each run produce the same lines, so a failing round can be repeated. The
  // unsigned arithmetic wraps modulo 2^32, which is well defined.
  std::uint32_t lcg_state = 12345;
  auto next = [&lcg_state] {
    lcg_state = lcg_state * 1103515245u + 12345u;
    // Uses the upper bits, since the low bits of such a generator repeat after short periods.
    return (lcg_state >> 16) & 0x7fff;
  };
  const char* words[] = {"DOS", "LINKER", "FLAGS"};
  for (int round = 0; round < 3000; ++round) {
    platform::MemoryPlatform fresh_os;
    fresh_os.set_env("E", std::string(300, 'e'));
    trelk::RunState state(fresh_os);
    state.run.command_file_name = "T.TKL";
    state.diag.line_number = 7;
    state.line.command_word = words[round % 3];
    state.clp.in_sequence = round % 2;
    state.clp.name = "G";
    // The second line, 400 characters, is longer than an expanded line may be.
    fresh_os.add_file("G.CLP", "A.PRG\r\n" + std::string(400, 'b') + "\r\n");
    // The value overflows the limit through $%E$ and also names itself, so the expander must
    // neither overrun the line nor recurse without end.
    state.identifiers.add("A", "$%E$$%E$$F*+$$=A$");
    state.identifiers.add("B", std::string(254, '$'));
    std::string text;
    // Lengths run from 0 to 299, so some lines exceed the limit before anything is expanded.
    std::size_t length = next() % 300;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[next() % alphabet.size()]);
    if (round % 5 == 0) text = "x$=A$" + text;
    // Selects B, the second identifier, whose value is 254 dollar signs. In rounds divisible by 35
    // this prefix stands before the one for A.
    if (round % 7 == 0) text = "$==V2$" + text;
    trelk::expand_macros(state, text);
    // ASSERT rather than EXPECT ends the test at the first bad line, instead of repeating the
    // failure for up to 3000 rounds.
    ASSERT_LE(state.macro.expanded_line.size(), trelk::EXPANDED_LINE_MAX) << text;
    ASSERT_EQ(state.diag.error_flag, !fresh_os.console.empty()) << text;
  }
}

}  // namespace
