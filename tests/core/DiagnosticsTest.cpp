#include <gtest/gtest.h>

#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace {

struct DiagnosticsTest : ::testing::Test {
  platform::MemoryPlatform os;
  trelk::RunState rs{os};
  DiagnosticsTest() { rs.run.command_file_name = "PROJ.TKL"; }
};

TEST_F(DiagnosticsTest, MessageFormsByLineNumber) {
  // Only 0 selects the [TRELK] prefix here: -3 gets the file name form just as 7 does.
  trelk::emit_message(rs, 0, "No source files listed in the command file.");
  trelk::emit_message(rs, 7, "FLAGS command out of sequence.");
  trelk::emit_message(rs, -3, "x");
  EXPECT_EQ(os.console,
            "[TRELK] No source files listed in the command file.\n"
            "PROJ.TKL(7): FLAGS command out of sequence.\n"
            "PROJ.TKL(-3): x\n");
  EXPECT_FALSE(rs.diag.error_flag);
}

TEST_F(DiagnosticsTest, ReportErrorUsesTheCurrentLineAndSetsTheFlag) {
  rs.diag.line_number = 12;
  trelk::report_error(rs, "Bad.");
  EXPECT_EQ(os.console, "PROJ.TKL(12): Bad.\n");
  EXPECT_TRUE(rs.diag.error_flag);
}

TEST_F(DiagnosticsTest, ComposeTreatsInsertedTextAsData) {
  EXPECT_EQ(trelk::compose("%s %s not found.", {"PROCEDURE", "%s%d"}), "PROCEDURE %s%d not found.");
  // More placeholders than texts: the rest stays as written.
  EXPECT_EQ(trelk::compose("%s and %s", {"one"}), "one and %s");
  EXPECT_EQ(trelk::compose("100%", {"x"}), "100%");
}

TEST_F(DiagnosticsTest, ComposedMessageIsCutTo254Characters) {
  // 300 characters already exceed the limit, so nothing of the fixed text survives. The
  // 200-character word plus 23 characters makes 223 and stays whole.
  const std::string word(300, 'W');
  const std::string message = trelk::compose("%s command already found.", {word});
  EXPECT_EQ(message, std::string(254, 'W'));
  const std::string fits = trelk::compose("%s command already found.", {std::string(200, 'W')});
  EXPECT_EQ(fits, std::string(200, 'W') + " command already found.");
}

TEST_F(DiagnosticsTest, PrintedMessageKeepsWithinTheBuffer) {
  const std::string text = std::string(254, 'x') + "overflow";
  trelk::emit_message(rs, 0, text);
  trelk::emit_message(rs, 2, text);
  // The limit of 254 covers the text alone; the prefix and the line feed come on top of it.
  EXPECT_EQ(os.console, "[TRELK] " + std::string(254, 'x') + "\nPROJ.TKL(2): " + std::string(254, 'x') + "\n");
}

TEST_F(DiagnosticsTest, OnceOnlyAndSequenceChecks) {
  rs.line.command_word = "LINKER";
  rs.diag.line_number = 3;
  rs.diag.control_phase = true;
  EXPECT_FALSE(trelk::report_if_already_found(rs, false));
  EXPECT_FALSE(trelk::report_if_out_of_sequence(rs));
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.diag.error_flag);

  EXPECT_TRUE(trelk::report_if_already_found(rs, true));
  rs.diag.control_phase = false;
  rs.line.command_word = "FLAGS";
  rs.diag.line_number = 7;
  EXPECT_TRUE(trelk::report_if_out_of_sequence(rs));
  EXPECT_EQ(os.console,
            "PROJ.TKL(3): LINKER command already found.\n"
            "PROJ.TKL(7): FLAGS command out of sequence.\n");
  EXPECT_TRUE(rs.diag.error_flag);
}

}  // namespace
