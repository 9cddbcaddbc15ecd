#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "platform/TextReader.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/steps/CompileStep.h"

namespace {

using trelk_test::crlf;

// The preprocessed command file of these tests: a rule on lines 1-7 whose
// body holds a wrong line (6), and a block on lines 9-13 with a wrong line (11).
const std::string COMMAND_FILE =
    "EXT .ASM\n"                 // 1
    "DOS masm $FN$;\n"           // 2
    "* comment\n"                // 3
    "\n"                         // 4
    "DOS $*$\n"                  // 5
    "FILE x\n"                   // 6
    "ENDEXT\n"                   // 7
    "FILE MAIN.ASM, UTIL.ASM\n"  // 8
    "{FILE A.ASM\n"              // 9
    "DOS tasm $FPN$\n"           // 10
    "LIB x\n"                    // 11
    "DOS $*2$\n"                 // 12
    "}\n"                        // 13
    "FILE NEXT\n";               // 14

// The expansion of $*$: without a digit the macro tests level 1, while $*2$ gives STAR2. Neither
// line carries the >>.\TRELK.OUT ending that ordinary DOS lines get.
const std::string STAR1 = "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";
const std::string STAR2 = "If eRrOrLeVeL 2 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";

// The interpretation pass standing on a line of COMMAND_FILE, the batch file open.
class DosStepTest : public ::testing::Test, protected trelk_test::StateFixture {
 protected:
  trelk::ExtRule rule;

  void SetUp() override {
    rs.run.command_file_name = "T.TKL";
    rs.line.pass = 2;
    rs.run.input_stream = std::make_unique<platform::TextReader>(crlf(COMMAND_FILE));
    open_batch();
    skip_to_line(1);
    rule.extension = ".ASM";
    rule.ext_line = 1;
    rule.body_position = rs.run.input_stream->tell();
  }

  // Leaves the stream behind line n (line n read), line_number n.
  void skip_to_line(int n) {
    // Rewinds first, so a test may go backwards as well as forwards. The count is kept by hand
    // here because messages take their line number from rs.diag.line_number.
    rs.run.input_stream->seek(0);
    rs.diag.line_number = 0;
    for (int i = 0; i < n; ++i) {
      trelk::read_line(rs);
      ++rs.diag.line_number;
    }
  }

  void source(const std::string& dir, const std::string& name, const std::string& ext) {
    rs.step.dir = dir;
    rs.step.name = name;
    rs.step.ext = ext;
  }

  // The next line the caller would read.
  std::string next_line() {
    trelk::next_command_line(rs);
    return rs.line.raw;
  }
};

TEST_F(DosStepTest, RuleIsReplayedForEachSourceAndTheStreamComesBack) {
  skip_to_line(8);
  long position = rs.run.input_stream->tell();
  source("", "MAIN", ".ASM");
  trelk::dos_step(rs, &rule);
  EXPECT_EQ(rs.diag.line_number, 8);
  EXPECT_EQ(rs.run.input_stream->tell(), position);
  source("C:\\SRC\\", "UTIL", ".ASM");
  rs.control.objdir = "C:\\OBJ";
  trelk::dos_step(rs, &rule);

  EXPECT_EQ(bat(), crlf("Echo --- Compiling: MAIN.ASM to .\\MAIN.OBJ ---\n"
                        "masm MAIN; >>.\\TRELK.OUT\n" +
                        STAR1 +
                        "Echo --- Compiling: C:\\SRC\\UTIL.ASM to C:\\OBJ\\UTIL.OBJ ---\n"
                        "masm UTIL; >>.\\TRELK.OUT\n" +
                        STAR1));
  // The wrong body line is reported with its own number, once per replay.
  EXPECT_EQ(os.console,
            "T.TKL(6): Invalid command inside EXT...ENDEXT sequence.\n"
            "T.TKL(6): Invalid command inside EXT...ENDEXT sequence.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_EQ(rs.diag.line_number, 8);
  // Reading one more line proves the restored stream is usable, not just that its position
  // matches.
  EXPECT_EQ(next_line(), "{FILE A.ASM");
}

TEST_F(DosStepTest, BlockStepReadsToTheClosingBrace) {
  skip_to_line(9);
  source("C:\\SRC\\", "A", ".ASM");
  rs.flags.syntax_only = true;  // the banner has no syntax-check form here
  trelk::dos_step(rs, nullptr);
  EXPECT_EQ(bat(), crlf("Echo --- Compiling: C:\\SRC\\A.ASM to .\\A.OBJ ---\n"
                        "tasm C:\\SRC\\A >>.\\TRELK.OUT\n" +
                        STAR2));
  EXPECT_EQ(os.console, "T.TKL(11): Invalid command.  Expecting DOS, or }.\n");
  EXPECT_EQ(rs.diag.line_number, 13);
  EXPECT_EQ(next_line(), "FILE NEXT");
}

TEST_F(DosStepTest, EndclpBlockNamesTheSequence) {
  skip_to_line(9);
  rs.clp.in_sequence = true;
  rs.clp.name = "APP";
  rs.flags.redirect_compile = false;
  source(".\\", "APP", ".CLP");
  rs.step.clp_ext = ".PRG";
  rs.control.objdir = "OBJ";
  trelk::dos_step(rs, nullptr);
  // clp_ext appears in brackets after the file name, and with redirect_compile off the tasm line
  // ends without >>.\TRELK.OUT.
  EXPECT_EQ(bat(), crlf("Echo --- Compiling: .\\APP.CLP (.PRG) to OBJ\\APP.OBJ ---\n"
                        "tasm .\\APP\n" +
                        STAR2));
  EXPECT_EQ(os.console, "T.TKL(11): Invalid command.  Expecting }.\n");
}

TEST_F(DosStepTest, BodiesEndAtTheEndOfTheFile) {
  // There is no ENDEXT and no closing brace, so only the end of the file can stop either form. The
  // blank line in between must neither end the body nor cause a message.
  rs.run.input_stream = std::make_unique<platform::TextReader>(crlf("EXT .C\nDOS cl $FN$\n\nDOS link\n"));
  skip_to_line(1);
  rule.ext_line = 1;
  rule.body_position = rs.run.input_stream->tell();
  source("", "X", ".C");
  trelk::dos_step(rs, &rule);
  EXPECT_EQ(rs.diag.line_number, 1);
  // Needed before the block form: the replay restored the stream, but the block form reads from
  // wherever the stream stands, so the start is set explicitly.
  skip_to_line(1);
  trelk::dos_step(rs, nullptr);
  const std::string step =
      "Echo --- Compiling: X.C to .\\X.OBJ ---\ncl X >>.\\TRELK.OUT\nlink >>.\\TRELK.OUT\n";
  EXPECT_EQ(bat(), crlf(step + step));
  EXPECT_EQ(os.console, "");
}

TEST_F(DosStepTest, PositionFailuresEndTheRuleStep) {
  skip_to_line(7);
  source("", "MAIN", ".ASM");
  struct Failure {
    long body_position;
    bool stream_open;
    std::string console;
  };
  // The first two positions, one negative and one far past the end of the text, fail on seeking.
  // The third is valid, but without a stream the step already fails when it asks for the current
  // position.
  for (const Failure& f : {Failure{-1, true, "T.TKL(7): Internal error: fseek() failed.\n"},
                           Failure{1 << 20, true, "T.TKL(7): Internal error: fseek() failed.\n"},
                           Failure{0, false, "T.TKL(7): Internal error: ftell() failed.\n"}}) {
    os.console.clear();
    rs.diag.error_flag = false;
    // Moving the pointer out leaves rs.run.input_stream null. It is handed back only if the case
    // wants an open stream; otherwise the local variable keeps it alive during the call.
    auto stream = std::move(rs.run.input_stream);
    if (f.stream_open) rs.run.input_stream = std::move(stream);
    rule.body_position = f.body_position;
    trelk::dos_step(rs, &rule);
    EXPECT_EQ(os.console, f.console);
    EXPECT_TRUE(rs.diag.error_flag);
    EXPECT_EQ(rs.diag.line_number, 7);
    EXPECT_EQ(bat(), "");
    // Gives the stream back after the closed case, so that rs is whole again for a further entry
    // in the list.
    if (!rs.run.input_stream) rs.run.input_stream = std::move(stream);
  }
}

}  // namespace
