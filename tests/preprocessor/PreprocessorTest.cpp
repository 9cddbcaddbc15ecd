#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/preprocessor/Preprocessor.h"

namespace {

using Lines = std::vector<std::string>;
using Names = std::vector<std::pair<std::string, std::string>>;

using trelk_test::crlf_file;

// A run's state with the command file CMD.TKL open, ready for the pass.
struct PreprocessorTest : ::testing::Test, trelk_test::StateFixture {
  // The first flag index is set to the argument count, which means no flags: with a procedure
  // there are 3 arguments and the index is 3. A test that wants a flag can append it afterwards,
  // and it lands exactly at that index.
  void open(const std::string& bytes, const std::string& procedure = "") {
    open_input("CMD.TKL", bytes);
    rs.run.command_file_name = "CMD.TKL";
    rs.run.procedure_name = procedure;
    rs.run.args = {"trelk", "CMD"};
    if (!procedure.empty()) rs.run.args.push_back(procedure);
    rs.run.first_flag_arg = static_cast<int>(rs.run.args.size());
  }

  // Runs the pass; answers TRELKPER.TK$ as stored.
  std::string preprocess(const Lines& lines, const std::string& procedure = "") {
    open(crlf_file(lines), procedure);
    trelk::preprocess_command_file(rs);
    return text("TRELKPER.TK$");
  }

  // The state a new run starts the pass from.
  void fresh_run() {
    // Identifiers, an open conditional block and the error flag would otherwise carry over from
    // the case before and change what the next one keeps.
    os.files.clear();
    os.console.clear();
    rs.identifiers.clear();
    rs.diag.error_flag = rs.cond.open = rs.cond.taken = false;
    rs.cond.depth = 0;
  }

  // Copies the entries in table order, duplicates and emptied entries included, so a test can
  // check the table's layout and not just what a lookup finds.
  Names identifiers() const {
    Names out;
    for (const auto& id : rs.identifiers.entries()) out.emplace_back(id.name, id.value);
    return out;
  }
};

struct SelectionCase {
  const char* what;
  Lines file;
  std::string procedure;
  Lines expected;
};

TEST_F(PreprocessorTest, KeepsTheSelectedProcedureLineForLine) {
  // An expected list shorter than its file means that the pass stopped there: after RETURN, FILE b
  // gets no line at all, while lines skipped ahead of the selected procedure are stored empty. A
  // request matches by prefix and the first match wins, so TEST selects TESTING although an exact
  // TEST follows. A request that matches nothing, like B, still keeps the PROCEDURE line of A and
  // empties the two lines after it.
  const std::vector<SelectionCase> cases = {
      {"named procedure ends at RETURN",
       {"* comment", "PROCEDURE A", "FILE a", "RETURN", "FILE b"}, "A",
       {"", "PROCEDURE A", "FILE a", "RETURN"}},
      {"no name: a leading procedure is the build",
       {"* comment", "PROCEDURE A", "FILE a", "RETURN", "FILE b"}, "",
       {"", "PROCEDURE A", "FILE a", "RETURN"}},
      {"earlier procedures keep only their PROCEDURE line",
       {"PROCEDURE A", "FILE a", "PROCEDURE B", "FILE b"}, "B",
       {"PROCEDURE A", "", "PROCEDURE B", "FILE b"}},
      {"next PROCEDURE ends the selected one, unwritten",
       {"PROCEDURE Build", "file Main.prg", "  $=X$ y", "", "PROCEDURE Test", "FILE t"}, "BUILD",
       {"PROCEDURE Build", "file Main.prg", "  $=X$ y", ""}},
      {"request is a prefix of the name",
       {"PROCEDURE TESTING", "FILE a", "RETURN", "PROCEDURE TEST", "FILE b"}, "TEST",
       {"PROCEDURE TESTING", "FILE a", "RETURN"}},
      {"a /DEFINE before the first PROCEDURE is a command",
       {"/DEFINE X", "PROCEDURE A", "FILE a"}, "",
       {""}},
      {"commands on top: the first PROCEDURE ends the build, as in the interpretation pass",
       {"FILE x", "PROCEDURE A", "/DEFINE X yes", "FILE a", "RETURN", "FILE z"}, "",
       {"FILE x"}},
      {"procedure never found: every line read",
       {"PROCEDURE A", "FILE a", "RETURN"}, "B",
       {"PROCEDURE A", "", ""}},
      {"directives outside the selected procedure are not run",
       {"/DEFINE X", "PROCEDURE A", "/IFDEF X", "FILE a", "/ENDIF"}, "A",
       {"", "PROCEDURE A", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_run();
    EXPECT_EQ(preprocess(c.file, c.procedure), crlf_file(c.expected));
    EXPECT_EQ(os.console, "");
    EXPECT_FALSE(rs.diag.error_flag);
  }
}

TEST_F(PreprocessorTest, PreprocessedFileReadsBackWithTheSameLineNumbers) {
  // Every read becomes a line: a 300-character line is two; a last line
  // without line end is one as well; the text behind a NUL is dropped.
  std::string bytes = "FILE a\r\n" + std::string(300, 'x') + "\r\n" + std::string(253, 'y') +
                      "\r\n" + std::string("FILE b\0junk\r\n", 13) + "FILE c\r\nFILE unended";
  open(bytes);
  trelk::preprocess_command_file(rs);
  EXPECT_EQ(text("TRELKPER.TK$"),
            crlf_file({"FILE a", std::string(253, 'x'), std::string(47, 'x'),
                       std::string(253, 'y'), "FILE b", "FILE c", "FILE unended"}));
  // The reopened file gives the interpretation pass the same reads again.
  ASSERT_TRUE(rs.run.input_stream);
  rs.diag.line_number = 0;
  Lines again;
  while (!trelk::next_command_line(rs)) again.push_back(rs.line.raw);
  EXPECT_EQ(rs.diag.line_number, 8);
  EXPECT_EQ(again.size(), 7u);
  EXPECT_EQ(again.back(), "FILE unended");
}

struct BranchCase {
  const char* what;
  Lines file;
  Names defined;
  Lines expected;
};

TEST_F(PreprocessorTest, ConditionalBranches) {
  const Lines if_else = {"/IFDEF X", "FILE a", "/ELSE", "FILE b", "/ENDIF"};
  const Lines chain = {"/IFNDEF X", "L1", "/ELDEF Y", "L2", "/ELNDEF Z", "L3",
                       "/ELSE",     "L4", "/ENDIF"};
  // The text of branch k stands at index 2k - 1 of chain, between its directive and the next one.
  // For branch 3 that is index 5, so the result is nine empty lines except for L3 there.
  auto chain_keeping = [](int kept) {
    Lines out(9, "");
    out[static_cast<std::size_t>(2 * kept - 1)] = "L" + std::to_string(kept);
    return out;
  };
  // Once a branch has been taken, later ones in the block are skipped even if their test holds:
  // with X and Y defined and Z not, /ELDEF Y keeps L2 and /ELNDEF Z no longer counts. The same
  // goes for repeated /ELSE lines, where b is kept and both c and d are dropped. RETURN is the
  // exception to exclusion: it is written and ends the pass even inside a branch that is not kept.
  // A table entry with an empty name does not make a bare /IFDEF hold.
  const std::vector<BranchCase> cases = {
      {"IFDEF holds", if_else, {{"X", ""}}, {"", "FILE a", "", "", ""}},
      {"IFDEF fails", if_else, {}, {"", "", "", "FILE b", ""}},
      {"lower-case directive and name", {"/ifdef debug", "file a", "/endif"}, {{"DEBUG", "1"}},
       {"", "file a", ""}},
      {"IFNDEF holds", chain, {}, chain_keeping(1)},
      {"ELDEF holds", chain, {{"X", ""}, {"Y", ""}}, chain_keeping(2)},
      {"ELDEF holds, ELNDEF would too", chain, {{"X", ""}, {"Y", ""}}, chain_keeping(2)},
      {"ELNDEF holds", chain, {{"X", ""}}, chain_keeping(3)},
      {"ELSE", chain, {{"X", ""}, {"Z", ""}}, chain_keeping(4)},
      {"nested block inside an excluded branch keeps nothing",
       {"/IFDEF NO", "/IFDEF X", "a", "/ELSE", "b", "/ENDIF", "c", "/ELSE", "d", "/ENDIF", "e"},
       {{"X", ""}},
       {"", "", "", "", "", "", "", "", "d", "", "e"}},
      {"inner block restores the outer kept branch",
       {"/IFDEF X", "/IFDEF NO", "a", "/ENDIF", "b", "/ELSE", "c", "/ENDIF"},
       {{"X", ""}},
       {"", "", "", "", "b", "", "", ""}},
      {"several ELSE lines alternate once taken",
       {"/IFDEF NO", "a", "/ELSE", "b", "/ELSE", "c", "/ELSE", "d", "/ENDIF"},
       {},
       {"", "", "", "b", "", "", "", "", ""}},
      {"IFDEF without identifier tests the empty name", {"/IFDEF", "a", "/ENDIF"}, {{"", ""}},
       {"", "", ""}},
      {"identifier cut at 31 characters",
       {"/IFDEF " + std::string(31, 'N') + "TAIL", "a", "/ENDIF"},
       {{std::string(31, 'N'), ""}},
       {"", "a", ""}},
      {"a tab is part of the identifier", {"/IFDEF X\t", "a", "/ENDIF"}, {{"X", ""}},
       {"", "", ""}},
      {"/DEFINE in an excluded branch defines nothing",
       {"/IFDEF NO", "/DEFINE Y", "/ENDIF", "/IFDEF Y", "y", "/ENDIF"}, {},
       {"", "", "", "", "", ""}},
      {"/UNDEF in an excluded branch removes nothing",
       {"/IFDEF NO", "/UNDEF X", "/ENDIF", "/IFDEF X", "x", "/ENDIF"}, {{"X", ""}},
       {"", "", "", "", "x", ""}},
      {"RETURN in an excluded branch ends the procedure",
       {"/IFDEF NO", "RETURN", "/ENDIF", "FILE after"}, {}, {"", "RETURN"}},
      {"an open block at the end is not reported", {"/IFDEF NO", "a"}, {}, {"", ""}},
      {"/DEFINE then /IFDEF of it", {"/DEFINE X", "/IFDEF X", "a", "/ENDIF"}, {},
       {"", "", "a", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_run();
    // The names go straight into the table, so they are given in upper case, the form in which the
    // directives look them up: /ifdef debug finds DEBUG.
    for (const auto& [name, value] : c.defined) rs.identifiers.add(name, value);
    EXPECT_EQ(preprocess(c.file), crlf_file(c.expected));
    EXPECT_EQ(os.console, "");
  }
}

TEST_F(PreprocessorTest, NestingSixteenDeepAccepted) {
  // Fifteen levels that hold plus one that fails make sixteen, the deepest nesting accepted. The
  // failing level is innermost, so closing it must bring back the kept state of level 15.
  Lines file(15, "/IFDEF A");
  file.push_back("/IFDEF NO");  // the sixteenth level
  file.push_back("inner");
  file.push_back("/ENDIF");
  file.push_back("level 15");
  for (int i = 0; i < 15; ++i) file.push_back("/ENDIF");
  file.push_back("outside");
  rs.identifiers.add("A", "");
  Lines expected(file.size(), "");
  // Index 18 follows the 15 outer directives, the failing /IFDEF, its text and its /ENDIF.
  expected[18] = "level 15";
  expected.back() = "outside";
  EXPECT_EQ(preprocess(file), crlf_file(expected));
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.cond.open);
}

TEST_F(PreprocessorTest, SeventeenthLevelIsReportedAndIgnored) {
  Lines file(17, "/IFDEF A");
  file.push_back("FILE in");
  for (int i = 0; i < 17; ++i) file.push_back("/ENDIF");
  file.push_back("FILE out");
  rs.identifiers.add("A", "");
  Lines expected(file.size(), "");
  expected[17] = "FILE in";
  expected.back() = "FILE out";
  EXPECT_EQ(preprocess(file), crlf_file(expected));
  // The ignored level leaves one /ENDIF too many.
  EXPECT_EQ(os.console,
            "CMD.TKL(17): IFxxx commands cannot be nested more than 16 levels deep.\n"
            "CMD.TKL(35): /ENDIF command found with no matching IFxxx command.\n");
  EXPECT_TRUE(rs.diag.error_flag);
}

TEST_F(PreprocessorTest, DirectiveMessagesCarryTheirLineNumbers) {
  const Lines file = {
      "* stray directives",
      "/ELSE",
      "/ENDIF",
      "/eldef X",
      "/ELNDEF X",
      "/define",
      "/UNDEF   ",
      "/DEFINE " + std::string(32, 'L') + " v",
      "/DEFINE =X 1",
      "/UNDEF =X",
      "/UNDEF NEVER_DEFINED",
      "FILE kept",
  };
  std::string out = preprocess(file);
  EXPECT_EQ(out, crlf_file({"", "", "", "", "", "", "", "", "", "", "", "FILE kept"}));
  EXPECT_EQ(os.console,
            "CMD.TKL(2): ELSE command found with no matching IFxxx command.\n"
            "CMD.TKL(3): /ENDIF command found with no matching IFxxx command.\n"
            "CMD.TKL(4): ELSExxx command found with no matching IFxxx command.\n"
            "CMD.TKL(5): ELSExxx command found with no matching IFxxx command.\n"
            "CMD.TKL(6): /DEFINE identifier name missing.\n"
            "CMD.TKL(7): /UNDEF identifier name missing.\n"
            "CMD.TKL(8): /DEFINE identifier > 31 characters.\n"
            "CMD.TKL(9): /DEFINE identifier must not start with =.\n"
            "CMD.TKL(10): /UNDEF identifier must not start with =.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_TRUE(rs.identifiers.entries().empty());
}

TEST_F(PreprocessorTest, ProcedureNameMissingBeforeTheSelectedProcedure) {
  // A PROCEDURE line without a name is reported but copied unchanged, and the search goes on to A.
  EXPECT_EQ(preprocess({"PROCEDURE", "PROCEDURE   ", "PROCEDURE A", "FILE a"}, "A"),
            crlf_file({"PROCEDURE", "PROCEDURE   ", "PROCEDURE A", "FILE a"}));
  EXPECT_EQ(os.console,
            "CMD.TKL(1): PROCEDURE name missing.\n"
            "CMD.TKL(2): PROCEDURE name missing.\n");
}

TEST_F(PreprocessorTest, DefineAndUndefShapeTheTable) {
  std::string out = preprocess({
      "/DEFINE Gone 1",
      "/DEFINE Name   Hello World  ",
      "/DEFINE EMPTY",
      "/DEFINE BLANKS   ",
      "/define name Second",
      "/DEFINE " + std::string(31, 'l') + " whole",
      "/DEFINE Tabbed\tValue",
      "/UNDEF GONE trailing text ignored",
      "/UNDEF MISSING",
      "/IFDEF EMPTY",
      "FILE empty-is-defined",
      "/ENDIF",
  });
  // /UNDEF empties an entry in place, which is why the first one has neither name nor value. A
  // second /DEFINE of the same name adds another entry instead of replacing the first. Names are
  // turned to upper case while values keep their case. Blanks ahead of a value are dropped and
  // those behind it stay, unless the value is nothing but blanks. A tab does not separate name
  // from value, so Tabbed and Value form one name.
  EXPECT_EQ(identifiers(), (Names{{"", ""},
                                  {"NAME", "Hello World  "},
                                  {"EMPTY", ""},
                                  {"BLANKS", ""},
                                  {"NAME", "Second"},
                                  {std::string(31, 'L'), "whole"},
                                  {"TABBED\tVALUE", ""}}));
  EXPECT_EQ(os.console, "");
  // With two entries called NAME, the lookup gives the earlier one.
  EXPECT_EQ(rs.identifiers.find("NAME"), "Hello World  ");
  Lines expected(12, "");
  expected[10] = "FILE empty-is-defined";
  EXPECT_EQ(out, crlf_file(expected));
}

TEST_F(PreprocessorTest, CommandLineDefinitionIsSeenByIfdef) {
  open(crlf_file({"/ifdef debug", "FILE dbg", "/else", "FILE rel", "/endif"}));
  // The arguments are replaced after open because open sets up a command line without flags. Index
  // 2 now points at /Ddebug.
  rs.run.args = {"trelk", "CMD", "/Ddebug"};
  rs.run.first_flag_arg = 2;
  trelk::apply_command_line_flags(rs, true);  // as the run sequence does
  trelk::preprocess_command_file(rs);
  EXPECT_EQ(text("TRELKPER.TK$"), crlf_file({"", "FILE dbg", "", "", ""}));
  // The pass applies the flags again without /D: nothing is defined twice.
  EXPECT_EQ(identifiers(), (Names{{"DEBUG", ""}}));
}

TEST_F(PreprocessorTest, ListingLeavesThePreprocessedFileEmpty) {
  open(crlf_file({"FILE a", "PROCEDURE A", "FILE b"}));
  // open left the first flag index at 2, the argument count at that time, so /P is appended
  // exactly where flags start.
  rs.run.args.push_back("/P");
  trelk::preprocess_command_file(rs);
  EXPECT_TRUE(rs.flags.list_procedures);
  EXPECT_TRUE(rs.cond.preprocessed_created);
  // The file is created even though a listing writes nothing to it, and the input stream must
  // stand at the start of the command file, so the next read gives FILE a.
  EXPECT_EQ(text("TRELKPER.TK$"), "");
  // The listing reads the command file itself.
  ASSERT_TRUE(rs.run.input_stream);
  ASSERT_FALSE(trelk::read_line(rs));
  EXPECT_EQ(rs.line.buffer, "FILE a\n");
}

TEST_F(PreprocessorTest, CreateFailureLeavesTheCommandFileOpen) {
  os.fail_create.push_back("TRELKPER.TK$");
  open(crlf_file({"FILE a"}));
  // Even with a line number set, the message is printed under [TRELK] and not as CMD.TKL(5).
  rs.diag.line_number = 5;
  trelk::preprocess_command_file(rs);
  EXPECT_EQ(os.console, "[TRELK] Error opening TRELKPER.TK$\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_FALSE(rs.cond.preprocessed_created);
  ASSERT_TRUE(rs.run.input_stream);
  // The read gives the first line, so a failed creation must not have used up any input.
  ASSERT_FALSE(trelk::read_line(rs));
  EXPECT_EQ(rs.line.buffer, "FILE a\n");
}

// Read as it stands, a command file with a directive would be another plan
// (the directive passed on to the linker, both branches built): it is not
// read at all then.
TEST(PreprocessorCreateFailure, OnlyACommandFileThatReadsAlikeStandsInForThePreprocessedFile) {
  struct Case {
    const char* what;
    Lines file;
    bool read_as_it_stands;
  };
  const std::vector<Case> cases = {
      {"no directive", {"FILE a", "* /IFDEF X in a comment", "DOS cc /IFDEF"}, true},
      {"a conditional", {"FILE a", "/IFDEF X", "FILE b", "/ENDIF"}, false},
      {"a directive in lower case, behind blanks", {"FILE a", "  /define x"}, false},
      {"an unmatched /ENDIF alone", {"/ENDIF"}, false},
      {"a directive in a procedure", {"PROCEDURE P", "/UNDEF X", "RETURN"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trelk_test::BasicStateFixture<platform::MemoryPlatform> f;
    f.os.fail_create.push_back("TRELKPER.TK$");
    f.open_input("CMD.TKL", crlf_file(c.file));
    f.rs.run.command_file_name = "CMD.TKL";
    f.rs.run.args = {"trelk", "CMD"};
    f.rs.run.first_flag_arg = 2;
    trelk::preprocess_command_file(f.rs);
    EXPECT_TRUE(f.rs.diag.error_flag);
    if (c.read_as_it_stands) {
      EXPECT_EQ(f.os.console, "[TRELK] Error opening TRELKPER.TK$\n");
      // From its first line: the look ahead moved nothing.
      ASSERT_TRUE(f.rs.run.input_stream);
      ASSERT_FALSE(trelk::read_line(f.rs));
      EXPECT_EQ(f.rs.line.buffer, c.file.front() + "\n");
    } else {
      EXPECT_EQ(f.os.console,
                "[TRELK] Error opening TRELKPER.TK$\n"
                "[TRELK] The command file's preprocessor lines cannot be carried out without TRELKPER.TK$: "
                "nothing was run.\n");
      EXPECT_FALSE(f.rs.run.input_stream);
    }
  }
}

// A disk on which the preprocessed file cannot be opened again.
struct NoReopenPlatform : platform::MemoryPlatform {
  // Only opening for reading fails, and only for this one name after normalising. Creating the
  // file still goes through the base class, so the pass gets as far as writing it before the null
  // stream stops it.
  std::unique_ptr<platform::TextReader> open_read(std::string_view path) override {
    if (normalise(path) == "TRELKPER.TK$") return nullptr;
    return MemoryPlatform::open_read(path);
  }
};

TEST(PreprocessorReopen, FailureLeavesNoInputStream) {
  trelk_test::BasicStateFixture<NoReopenPlatform> f;
  NoReopenPlatform& os = f.os;
  trelk::RunState& rs = f.rs;
  f.open_input("CMD.TKL", "FILE a\r\n");
  rs.run.command_file_name = "CMD.TKL";
  rs.run.args = {"trelk", "CMD"};
  rs.run.first_flag_arg = 2;
  trelk::preprocess_command_file(rs);
  EXPECT_EQ(os.console, "[TRELK] Unable to open TRELKPER.TK$\n");
  EXPECT_TRUE(rs.diag.error_flag);
  // Creation had succeeded before the reopening failed, so this flag stays set although no input
  // stream is left to read.
  EXPECT_TRUE(rs.cond.preprocessed_created);
  EXPECT_FALSE(rs.run.input_stream);
}

}  // namespace
