#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"

namespace {

using trelk::NO_POSITION;

// A RunState reading the given bytes as its command file.
struct LineReaderTest : ::testing::Test, trelk_test::StateFixture {
  void open(const std::string& bytes) {
    open_input("CMD.TKL", bytes);
    rs.run.command_file_name = "CMD.TKL";
    // A failed ASSERT leaves only this helper, and the calling test goes on. Reading without a
    // stream then counts as end of file.
    ASSERT_TRUE(rs.run.input_stream);
  }

  // Every processed line (raw_line after split) the way a pass reads them.
  std::vector<std::string> read_all() {
    std::vector<std::string> lines;
    // True means the end of the input, so the loop runs while the result is false.
    while (!trelk::read_line(rs)) {
      trelk::split_line(rs);
      lines.push_back(rs.line.raw);
    }
    return lines;
  }
};

// The word is expected in upper case, and the cursor is where it starts, not where it ends: 3 for
// a line with three leading blanks. For a line of five blanks the word is empty and the cursor is
// 5, the end of the line.
struct SplitCase {
  std::string line;
  std::string raw, upper, word;
  std::size_t cursor;
};

TEST_F(LineReaderTest, SplitsLinesIntoWordAndCursor) {
  const std::vector<SplitCase> cases = {
      {"file main.prg", "file main.prg", "FILE MAIN.PRG", "FILE", 0},
      {"   File a.prg * note", "   File a.prg * note", "   FILE A.PRG * NOTE", "FILE", 3},
      // A tab is no separator: the word runs on through it.
      {"FILE\tMAIN.PRG", "FILE\tMAIN.PRG", "FILE\tMAIN.PRG", "FILE\tMAIN.PRG", 0},
      // A tab in front is not skipped, so "*" behind it does not make a comment.
      {"\t* not a comment", "\t* not a comment", "\t* NOT A COMMENT", "\t*", 0},
      {"  * comment", "  * comment", "  * COMMENT", "*", 2},
      {"     ", "     ", "     ", "", 5},
      {"", "", "", "", 0},
      // Only a to z change case.
      {"caf\xe9 \xe0" "b{z}", "caf\xe9 \xe0" "b{z}", "CAF\xe9 \xe0" "B{Z}", "CAF\xe9", 0},
  };
  std::string bytes;
  // All cases go into one file, so a line that took too much or too little input would upset the
  // cases after it.
  for (const auto& c : cases) bytes += c.line + "\r\n";
  open(bytes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_FALSE(trelk::read_line(rs));
    trelk::split_line(rs);
    EXPECT_EQ(rs.line.raw, c.raw);
    EXPECT_EQ(rs.line.buffer, c.upper);
    EXPECT_EQ(rs.line.command_word, c.word);
    EXPECT_EQ(rs.line.arg_cursor, c.cursor);
  }
  EXPECT_TRUE(trelk::read_line(rs));
}

TEST_F(LineReaderTest, LongPhysicalLinesAreSeveralReads) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> pieces;
  };
  // A read takes at most 253 characters; the line feed is not counted.
  const std::vector<Case> cases = {{252, {252}},      {253, {253}},       {254, {253, 1}},
                                   {300, {253, 47}}, {506, {253, 253}}, {600, {253, 253, 94}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string line;
    // The alphabet repeats every 26 characters, which does not divide 253, so the second piece
    // starts with t and not with a. A lost or doubled character at the seam changes the text.
    for (std::size_t i = 0; i < c.length; ++i) line.push_back(static_cast<char>('a' + i % 26));
    open(line + "\r\nNEXT\r\n");
    std::vector<std::string> expected;
    std::size_t from = 0;
    for (std::size_t n : c.pieces) {
      expected.push_back(line.substr(from, n));
      from += n;
    }
    // With 253 or 506 characters the line end comes right after a full piece, yet no empty line
    // may appear before NEXT.
    expected.push_back("NEXT");
    EXPECT_EQ(read_all(), expected);
  }
}

TEST_F(LineReaderTest, LineNumbersCountReadsNotPhysicalLines) {
  // 300 characters, a comment, a blank line, then a command on physical line 4.
  open(std::string(300, 'x') + "\r\n* c\r\n\r\nFILE A\r\nFILE B\r\n");
  rs.diag.line_number = 0;
  ASSERT_FALSE(trelk::next_command_line(rs));
  EXPECT_EQ(rs.diag.line_number, 1);
  EXPECT_EQ(rs.line.raw, std::string(253, 'x'));
  ASSERT_FALSE(trelk::next_command_line(rs));
  EXPECT_EQ(rs.diag.line_number, 2);
  EXPECT_EQ(rs.line.raw, std::string(47, 'x'));
  ASSERT_FALSE(trelk::next_command_line(rs));
  EXPECT_EQ(rs.diag.line_number, 5);
  EXPECT_EQ(rs.line.raw, "FILE A");
  ASSERT_FALSE(trelk::next_command_line(rs));
  EXPECT_EQ(rs.diag.line_number, 6);
  EXPECT_TRUE(trelk::next_command_line(rs));
  // The read that meets the end of the file is counted as well.
  EXPECT_EQ(rs.diag.line_number, 7);
}

TEST_F(LineReaderTest, NextCommandLineStopsAtTabbedStarButSkipsComments) {
  open("# hash\r\n   * star\r\n    \r\n\t* tabbed\r\n");
  rs.diag.line_number = 0;
  ASSERT_FALSE(trelk::next_command_line(rs));
  EXPECT_EQ(rs.diag.line_number, 4);
  EXPECT_EQ(rs.line.command_word, "\t*");
  EXPECT_TRUE(trelk::next_command_line(rs));
}

TEST_F(LineReaderTest, LastLineWithoutLineEndIsRead) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"FILE A\r\nFILE B", {"FILE A", "FILE B"}},
      {"FILE A\r\nFILE B\r\n", {"FILE A", "FILE B"}},
      {"FILE A\r\n\x1a" "FILE B\r\n", {"FILE A"}},  // Ctrl-Z ends the file
      {"FILE A\nFILE B\n", {"FILE A", "FILE B"}},   // bare LF ends a line as well
      {"", {}},
      {"NO LINE END", {"NO LINE END"}},
      {"FILE A\r\nFILE B\r", {"FILE A", "FILE B\r"}},  // a lone CR is text, as within a line
      {"A\r\n" + std::string(253, 'b'), {"A", std::string(253, 'b')}},
      {"A\r\n" + std::string(300, 'b'), {"A", std::string(253, 'b'), std::string(47, 'b')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    open(c.bytes);
    EXPECT_EQ(read_all(), c.lines);
  }
}

TEST_F(LineReaderTest, NulByteEndsTheLineText) {
  // The explicit lengths are needed because a string built from a plain literal would stop at the
  // first NUL. The 260 y's split into 253 and 7, and the NUL behind them falls into the second
  // read, where it drops the z.
  open(std::string("FI\0LE A\r\nNEXT\r\n\0\r\n", 18) + std::string(260, 'y') + std::string("\0z\r\n", 4));
  std::vector<std::string> lines = read_all();
  // A NUL drops the rest of its own read only: the long line's first read is whole.
  EXPECT_EQ(lines, (std::vector<std::string>{"FI", "NEXT", "", std::string(253, 'y'),
                                             std::string(7, 'y')}));
}

TEST_F(LineReaderTest, BinaryDataNeverYieldsOverlongOrBrokenLines) {
  std::string bytes;
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run, so a failure
    // can be repeated.
    state = state * 1103515245u + 12345u;
    char c = static_cast<char>((state >> 16) & 0xff);
    bytes.push_back(c == '\x1a' ? 'z' : c);  // Ctrl-Z would end the file at once
  }
  open(bytes);
  rs.line.pass = 2;  // the expander sees the lines as well
  std::vector<std::string> lines = read_all();
  // A read takes at most 253 characters, so 200000 bytes need at least 791 reads. The last may
  // lack a line end and be dropped, which leaves the 790 that the division gives.
  EXPECT_GE(lines.size(), bytes.size() / 253);
  for (const std::string& line : lines) {
    ASSERT_LE(line.size(), trelk::MAX_LINE);
    ASSERT_EQ(line.find('\0'), std::string::npos);
    ASSERT_EQ(line.find('\n'), std::string::npos);
  }
  EXPECT_LE(rs.line.arg_cursor, rs.line.buffer.size());
}

TEST_F(LineReaderTest, NoStreamReadsAsEndOfFile) {
  rs.run.input_stream.reset();
  EXPECT_TRUE(trelk::read_line(rs));
  EXPECT_TRUE(trelk::next_command_line(rs));
}

TEST(LineReaderSkipBlanks, SkipsOnlyTheBlankAndStaysInsideTheLine) {
  EXPECT_EQ(trelk::skip_blanks("   x", 0), 3u);
  EXPECT_EQ(trelk::skip_blanks("a  \tx", 1), 3u);  // stops at the tab
  EXPECT_EQ(trelk::skip_blanks("a   ", 1), 4u);    // the terminator
  EXPECT_EQ(trelk::skip_blanks("ab", 9), 2u);      // never past the end
}

TEST_F(LineReaderTest, CutWordRecordsWhereTheArgumentEnds) {
  open("OBJDIR  OBJ REST\r\nOBJDIR OBJ\r\n");
  ASSERT_FALSE(trelk::read_line(rs));
  trelk::split_line(rs);
  trelk::enter_command(rs);
  // enter_command moves the cursor from the start of the word to just behind it, here from 0 to 6.
  EXPECT_EQ(rs.line.arg_cursor, 6u);
  EXPECT_TRUE(rs.line.command_seen);
  std::size_t start = trelk::skip_blanks(rs, rs.line.arg_cursor);
  EXPECT_EQ(start, 8u);
  EXPECT_EQ(trelk::cut_word(rs, start), 11u);
  EXPECT_EQ(rs.line.arg_end, 11u);

  ASSERT_FALSE(trelk::read_line(rs));
  trelk::split_line(rs);
  trelk::enter_command(rs);
  start = trelk::skip_blanks(rs, rs.line.arg_cursor);
  EXPECT_EQ(trelk::cut_word(rs, start), 10u);
  // The word reaches the end of the line, so no argument end is recorded, although cut_word still
  // returns 10. In the line before, text followed the word and both values were 11.
  EXPECT_EQ(rs.line.arg_end, NO_POSITION);
  // A start beyond the line is brought back to its length.
  EXPECT_EQ(trelk::cut_word(rs, 500), 10u);
}

struct SelectCase {
  const char* what;
  std::string request;
  bool found_before, seen_before;
  std::string line;  // a PROCEDURE line
  bool ends, found_after;
  std::string console;
};

TEST_F(LineReaderTest, SelectProcedureRule) {
  // An empty request accepts the first procedure; otherwise the name must begin with the request,
  // whatever its case. The first two rows differ only in seen_before: a new PROCEDURE line ends
  // the current procedure only once a command has been seen in it.
  const std::vector<SelectCase> cases = {
      {"ends the procedure with commands", "", true, true, "PROCEDURE B", true, true, ""},
      {"opens the first procedure", "", true, false, "PROCEDURE B", false, true, ""},
      {"prefix selects", "TEST", false, false, "PROCEDURE Testing", false, true, ""},
      {"exact name", "TEST", false, false, "procedure test  extra", false, true, ""},
      {"shorter name does not", "TEST", false, false, "PROCEDURE TES", false, false, ""},
      {"other name", "TEST", false, false, "PROCEDURE BUILD", false, false, ""},
      {"tab is part of the name", "TEST", false, false, "PROCEDURE \tTEST", false, false, ""},
      {"missing name", "TEST", false, false, "PROCEDURE   ", false, false,
       "CMD.TKL(7): PROCEDURE name missing.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.line + "\r\n");
    os.console.clear();
    rs.diag.error_flag = false;
    rs.diag.line_number = 7;
    rs.run.procedure_name = c.request;
    rs.line.procedure_found = c.found_before;
    rs.line.command_seen = c.seen_before;
    ASSERT_FALSE(trelk::read_line(rs));
    trelk::split_line(rs);
    // split_line leaves the cursor at the start of the word, and the name is looked for behind it,
    // so PROCEDURE at 0 moves the cursor to 9.
    rs.line.arg_cursor += rs.line.command_word.size();
    EXPECT_EQ(trelk::select_procedure(rs), c.ends);
    EXPECT_EQ(rs.line.procedure_found, c.found_after);
    EXPECT_TRUE(rs.line.command_seen);
    EXPECT_EQ(os.console, c.console);
    EXPECT_EQ(rs.diag.error_flag, !c.console.empty());
  }
}

// Pass 2 hands the line to the macro expander; the command word stays that of
// the line as written.
TEST_F(LineReaderTest, SecondPassExpandsButKeepsWordAndCursor) {
  rs.identifiers.add("CMD", "File");
  open("  $=CMD$ main.prg\r\n* $=CMD$ comment\r\n");
  rs.line.pass = 2;
  // Set beforehand so that the check below proves that splitting a line in pass 2 clears them.
  rs.macro.star_used = rs.macro.force_redirect = rs.macro.suppress_redirect = rs.macro.linkfile_named = true;
  ASSERT_FALSE(trelk::read_line(rs));
  trelk::split_line(rs);
  // Word and cursor come from the line before expansion, so the word is not FILE, while raw and
  // buffer hold the expanded text.
  EXPECT_EQ(rs.line.command_word, "$=CMD$");
  EXPECT_EQ(rs.line.arg_cursor, 2u);
  EXPECT_EQ(rs.line.raw, "  File main.prg");
  EXPECT_EQ(rs.line.buffer, "  FILE MAIN.PRG");
  EXPECT_FALSE(rs.macro.star_used || rs.macro.force_redirect || rs.macro.suppress_redirect || rs.macro.linkfile_named ||
               rs.macro.in_identifier_value);

  // A comment line is not expanded.
  rs.macro.expanded_line = "untouched";
  ASSERT_FALSE(trelk::read_line(rs));
  trelk::split_line(rs);
  EXPECT_EQ(rs.line.raw, "* $=CMD$ comment");
  // The marker text would have been overwritten if the expander had run on the comment.
  EXPECT_EQ(rs.macro.expanded_line, "untouched");
}

TEST_F(LineReaderTest, FirstPassDoesNotExpand) {
  rs.identifiers.add("CMD", "File");
  open("$=CMD$ x\r\n");
  // CMD is defined here too, so the text stays unexpanded because of the pass and not for want of
  // a value.
  rs.line.pass = 1;
  ASSERT_FALSE(trelk::read_line(rs));
  trelk::split_line(rs);
  EXPECT_EQ(rs.line.raw, "$=CMD$ x");
  EXPECT_EQ(rs.line.buffer, "$=CMD$ X");
}

}  // namespace
