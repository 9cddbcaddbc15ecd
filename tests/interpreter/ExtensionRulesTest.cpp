#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/RunState.h"
#include "trelk/interpreter/ExtensionRules.h"
#include "trelk/core/LineReader.h"

namespace {

// A command line as the dispatcher met it: its number and command word.
using Seen = std::pair<int, std::string>;

// Reads a command file the way the interpretation pass does, handing EXT lines
// to the handler and recording every other command line it meets.
struct ExtensionRulesTest : ::testing::Test {
  platform::MemoryPlatform os;
  trelk::RunState rs{os};

  // Line counting starts at zero, so the first line read becomes 1. Tests of another phase change
  // the flag after this and before they call interpret().
  void SetUp() override {
    rs.run.command_file_name = "CMD.TKL";
    rs.diag.control_phase = true;
    rs.diag.line_number = 0;
  }

  // Kept as a void function because ASSERT_TRUE returns without a value, which interpret() could
  // not do. A failure ends this function but not its caller.
  void open(const std::string& text) {
    os.add_file("CMD.TKL", text);
    rs.run.input_stream = os.open_read("CMD.TKL");
    ASSERT_TRUE(rs.run.input_stream);
  }

  std::vector<Seen> interpret(const std::string& text) {
    open(text);
    std::vector<Seen> seen;
    // next_command_line returns true at the end of the input; false means that a command line
    // stands ready in rs.line.
    while (!trelk::next_command_line(rs)) {
      // The handler reads the body itself, so the next turn continues behind what it consumed.
      // Body lines reach the list below only when the handler refused the rule or stopped early.
      if (rs.line.command_word == "EXT")
        trelk::define_extension_rule(rs);
      else
        seen.emplace_back(rs.diag.line_number, rs.line.command_word);
    }
    return seen;
  }

  // The body as a replay reads it: from body_position, numbered from ext_line.
  std::vector<Seen> replay(const trelk::ExtRule& rule) {
    std::vector<Seen> lines;
    // By now the stream may have been read to its end, so the seek must also bring it back from
    // there.
    EXPECT_TRUE(rs.run.input_stream->seek(rule.body_position));
    rs.diag.line_number = rule.ext_line;
    while (!trelk::next_command_line(rs)) {
      lines.emplace_back(rs.diag.line_number, rs.line.command_word);
      // Stops behind the closing line, which is recorded too. A body without ENDEXT is read to the
      // end of the file.
      if (rs.line.command_word == "ENDEXT") break;
    }
    return lines;
  }
};

TEST_F(ExtensionRulesTest, RuleRemembersItsBodyAndSkipsIt) {
  // Held apart so that its length yields the expected position: ten bytes, of which CR LF counts
  // as one character, give 9.
  const std::string ext_line = "ext .asm\r\n";
  std::vector<Seen> seen = interpret(ext_line +
                                     "DOS masm $FN$;\r\n"
                                     "\r\n"
                                     "   * the link follows\r\n"
                                     "# and so does this\r\n"
                                     "DOS link $FN$;\r\n"
                                     "ENDEXT\r\n"
                                     "FILE MAIN\r\n");
  // FILE is the eighth line. The blank line and the two comment lines in the body were skipped but
  // still counted.
  EXPECT_EQ(seen, (std::vector<Seen>{{8, "FILE"}}));
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.diag.error_flag);
  ASSERT_EQ(rs.control.ext_rules.size(), 1u);
  const trelk::ExtRule& rule = rs.control.ext_rules[0];
  EXPECT_EQ(rule.extension, ".ASM");
  EXPECT_EQ(rule.ext_line, 1);
  // The text position right behind the EXT line (CR LF reads as one character).
  EXPECT_EQ(rule.body_position, static_cast<long>(ext_line.size() - 1));
  // Blank and comment lines are counted on replay as well.
  EXPECT_EQ(replay(rule), (std::vector<Seen>{{2, "DOS"}, {6, "DOS"}, {7, "ENDEXT"}}));
}

// A refusal returns before any body line is read, so DOS and ENDEXT turn up as commands 3 and 4
// and no rule is stored.
TEST_F(ExtensionRulesTest, RefusedExtensionsLeaveTheBodyToTheDispatcher) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The four characters include the period, so .ASMX is one too long. ASMXY breaks both rules and
  // shows which of them is reported.
  const std::vector<Case> cases = {
      {"EXT", "EXT extension name missing."},
      {"EXT    ", "EXT extension name missing."},
      {"EXT .ASMX", "EXT extension longer than 4 characters."},
      // Length is checked before the period.
      {"EXT ASMXY", "EXT extension longer than 4 characters."},
      {"EXT ASM", "First character of EXT extension must be a period."},
      {"ext asm .ASM", "First character of EXT extension must be a period."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case needs its own platform and state, because console text, error flag and rules would
    // otherwise pile up from one case to the next.
    platform::MemoryPlatform fresh;
    trelk::RunState state{fresh};
    state.run.command_file_name = "CMD.TKL";
    state.diag.control_phase = true;
    fresh.add_file("CMD.TKL", "* rules\r\n" + c.line + "\r\nDOS masm\r\nENDEXT\r\n");
    state.run.input_stream = fresh.open_read("CMD.TKL");
    std::vector<Seen> seen;
    while (!trelk::next_command_line(state)) {
      if (state.line.command_word == "EXT")
        trelk::define_extension_rule(state);
      else
        seen.emplace_back(state.diag.line_number, state.line.command_word);
    }
    EXPECT_EQ(fresh.console, "CMD.TKL(2): " + c.message + "\n");
    EXPECT_TRUE(state.diag.error_flag);
    EXPECT_TRUE(state.control.ext_rules.empty());
    EXPECT_EQ(seen, (std::vector<Seen>{{3, "DOS"}, {4, "ENDEXT"}}));
  }
}

TEST_F(ExtensionRulesTest, AcceptedExtensionForms) {
  struct Case {
    std::string line;
    std::string extension;
  };
  // A lone period passes as the shortest extension, and an asterisk is taken like any other
  // character. Letters are upper-cased and words behind the first are ignored.
  const std::vector<Case> cases = {
      {"EXT .c", ".C"},
      {"   EXT    .prg   trailing words", ".PRG"},
      {"EXT .", "."},
      {"EXT .A*B", ".A*B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::MemoryPlatform fresh;
    trelk::RunState state{fresh};
    state.diag.control_phase = true;
    fresh.add_file("CMD.TKL", c.line + "\r\nENDEXT\r\n");
    state.run.input_stream = fresh.open_read("CMD.TKL");
    // Has to put the EXT line into the state first, since the handler takes its argument from
    // there.
    ASSERT_FALSE(trelk::next_command_line(state));
    trelk::define_extension_rule(state);
    EXPECT_EQ(fresh.console, "");
    ASSERT_EQ(state.control.ext_rules.size(), 1u);
    EXPECT_EQ(state.control.ext_rules[0].extension, c.extension);
    // The body is ENDEXT alone, so reaching the end of the file here proves that the handler
    // consumed it.
    EXPECT_TRUE(trelk::next_command_line(state));
  }
}

TEST_F(ExtensionRulesTest, OutOfSequenceDefinesNothing) {
  rs.diag.control_phase = false;
  // The phase is tested before anything is stored or skipped, so both lines behind EXT come back
  // as commands.
  std::vector<Seen> seen = interpret("EXT .ASM\r\nDOS masm\r\nENDEXT\r\n");
  EXPECT_EQ(os.console, "CMD.TKL(1): EXT command out of sequence.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_TRUE(rs.control.ext_rules.empty());
  EXPECT_EQ(seen, (std::vector<Seen>{{2, "DOS"}, {3, "ENDEXT"}}));
}

// The rule is kept although its body broke off. Skipping stops at the FILE line, which is used up
// by the error message.
TEST_F(ExtensionRulesTest, ForeignCommandEndsTheBodyAndIsConsumed) {
  std::vector<Seen> seen = interpret(
      "EXT .C\r\n"
      "DOS cc $F$\r\n"
      "FILE A\r\n"
      "DOS more\r\n"
      "ENDEXT\r\n");
  EXPECT_EQ(os.console, "CMD.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  // The FILE line is not carried out; the lines after it are commands again.
  EXPECT_EQ(seen, (std::vector<Seen>{{4, "DOS"}, {5, "ENDEXT"}}));
  ASSERT_EQ(rs.control.ext_rules.size(), 1u);
  // On replay the body still holds the DOS line before the FILE line.
  std::vector<Seen> body = replay(rs.control.ext_rules[0]);
  // Guards the two index accesses below. This replay does not stop at FILE but reads on as far as
  // ENDEXT.
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[0], (Seen{2, "DOS"}));
  EXPECT_EQ(body[1], (Seen{3, "FILE"}));
}

// Reaching the end of the file inside a body is not an error: the rule stays valid, and a replay
// ends there too.
TEST_F(ExtensionRulesTest, BodyWithoutEndextRunsToEndOfFile) {
  std::vector<Seen> seen = interpret("EXT .C\r\nDOS cc\r\n\r\nDOS cc2\r\n");
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.diag.error_flag);
  ASSERT_EQ(rs.control.ext_rules.size(), 1u);
  EXPECT_EQ(replay(rs.control.ext_rules[0]), (std::vector<Seen>{{2, "DOS"}, {4, "DOS"}}));
}

TEST_F(ExtensionRulesTest, OverlongAndBinaryBodyLines) {
  // A NUL ends a line's text; a 300-character line is two reads, and its
  // second piece is no DOS line.
  std::vector<Seen> seen = interpret(std::string("EXT .C\r\nDOS a\0b\xff\r\n", 18) + "DOS " +
                                     std::string(296, 'x') + "\r\nENDEXT\r\n");
  // The explicit length of 18 carries the NUL into the file, where a plain literal would end at
  // it. Every read is counted, so the long line takes numbers 3 and 4 and ENDEXT becomes 5.
  EXPECT_EQ(os.console, "CMD.TKL(4): Invalid command inside EXT...ENDEXT sequence.\n");
  EXPECT_EQ(seen, (std::vector<Seen>{{5, "ENDEXT"}}));
  ASSERT_EQ(rs.control.ext_rules.size(), 1u);
  EXPECT_EQ(rs.control.ext_rules[0].extension, ".C");
}

TEST_F(ExtensionRulesTest, FirstRuleForAnExtensionWins) {
  interpret(
      "EXT .C\r\nDOS first\r\nENDEXT\r\n"
      "EXT .ASM\r\nDOS asm\r\nENDEXT\r\n"
      "EXT .C\r\nDOS second\r\nENDEXT\r\n");
  EXPECT_EQ(os.console, "");
  ASSERT_EQ(rs.control.ext_rules.size(), 3u);
  const trelk::ExtRule* c = trelk::find_extension_rule(rs, ".C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ext_line, 1);
  const trelk::ExtRule* asm_rule = trelk::find_extension_rule(rs, ".ASM");
  ASSERT_NE(asm_rule, nullptr);
  EXPECT_EQ(asm_rule->ext_line, 4);
  // Exact comparison: no prefix, no other case.
  EXPECT_EQ(trelk::find_extension_rule(rs, ".CC"), nullptr);
  EXPECT_EQ(trelk::find_extension_rule(rs, ".AS"), nullptr);
  // Rules are stored upper-cased, so a caller has to upper-case an extension before looking it up.
  EXPECT_EQ(trelk::find_extension_rule(rs, ".c"), nullptr);
  EXPECT_EQ(trelk::find_extension_rule(rs, ".PRG"), nullptr);
}

TEST_F(ExtensionRulesTest, UntellableStreamKeepsTheRuleWithoutBody) {
  open("EXT .C\r\nDOS cc\r\nENDEXT\r\n");
  ASSERT_FALSE(trelk::next_command_line(rs));
  // Dropped after the EXT line was read, so the handler has a valid argument but no stream to ask
  // for a position.
  rs.run.input_stream.reset();
  trelk::define_extension_rule(rs);
  EXPECT_EQ(os.console, "CMD.TKL(1): Internal error: ftell() failed.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  ASSERT_EQ(rs.control.ext_rules.size(), 1u);
  EXPECT_EQ(rs.control.ext_rules[0].extension, ".C");
  // A negative position marks a rule that has no body to seek to.
  EXPECT_LT(rs.control.ext_rules[0].body_position, 0);
}

}  // namespace
