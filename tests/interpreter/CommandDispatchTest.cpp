#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/help/HelpScreens.h"
#include "trelk/interpreter/CommandDispatch.h"

namespace {

using Lines = std::vector<std::string>;
using trelk_test::crlf_file;

// The interpretation pass over a command file, read directly (as after a
// preprocessing pass that kept every line).
struct CommandDispatchTest : ::testing::Test, trelk_test::StateFixture {
  // The handlers write where a run would have them write.
  void SetUp() override { open_streams(); }

  // Lets several table cases share one fixture object. Without it the exact console comparison
  // would see the text of earlier cases, and the two line flags would still tell of a command or
  // procedure met before. error_flag is left alone because the pass resets it itself, as
  // DefaultsOverwriteWhatCameBefore checks.
  void fresh_run() {
    os.files.erase("TRELK.TKL");
    os.console.clear();
    rs.identifiers.clear();
    rs.line.command_seen = rs.line.procedure_found = false;
  }

  // Runs the pass on the lines; flags are the command-line flag arguments.
  void interpret(const Lines& lines, const std::string& procedure = "",
                 const std::vector<std::string>& flags = {}) {
    // Opens the stream before the pass starts; with no stream the pass does nothing at all, which
    // NothingHappensWithoutAnInputStream checks.
    open_input("TRELK.TKL", crlf_file(lines));
    rs.run.command_file_name = ".\\TRELK.TKL";
    rs.run.procedure_name = procedure;
    // Rebuilt from scratch on each call, so arguments of an earlier case cannot linger.
    rs.run.args = {"trelk"};
    if (!procedure.empty()) rs.run.args.push_back(procedure);
    // The index of the first flag, taken before the flags are appended. With no procedure and
    // {"/P"} it is 1 and args[1] is "/P"; with procedure "TEST" and no flags it is 2, the size of
    // args, so there is nothing to read as a flag.
    rs.run.first_flag_arg = static_cast<int>(rs.run.args.size());
    rs.run.args.insert(rs.run.args.end(), flags.begin(), flags.end());
    trelk::interpret_commands(rs);
  }
};

TEST_F(CommandDispatchTest, MisplacedLinesAreReportedEachWithItsNumber) {
  interpret({
      "dos copy a b",
      "* DOS in a comment",
      "  INC x.h",
      "}",
      "",
      "EndExt",
      "DOS\tx",          // one word with the tab: not DOS, goes to the linker
      "\t* DOS",         // a tab first: not a comment, goes to the linker
      std::string(300, 'x'),
      "DOS after a long line",
  });
  EXPECT_EQ(os.console,
            ".\\TRELK.TKL(1): DOS command invalid in this location.\n"
            ".\\TRELK.TKL(3): INC command invalid in this location.\n"
            ".\\TRELK.TKL(4): } command invalid in this location.\n"
            ".\\TRELK.TKL(6): ENDEXT command without matching EXT command.\n"
            ".\\TRELK.TKL(11): DOS command invalid in this location.\n");
  // One misplaced command is enough to raise the marker, and none of these lines may count as a
  // source.
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_EQ(rs.planner.source_count, 0);
}

TEST_F(CommandDispatchTest, CommandWordIsTheUnexpandedOne) {
  rs.identifiers.add("CMD", "DOS");
  interpret({"$=CMD$ copy a b", "DOS copy a b"});
  EXPECT_EQ(os.console, ".\\TRELK.TKL(2): DOS command invalid in this location.\n");
}

// One command file with the procedure asked for and the whole console text expected. An empty
// console also means that error_flag must stay down.
struct SelectionCase {
  const char* what;
  Lines file;
  std::string procedure;
  std::string console;
};

// Which lines are dispatched shows in the reports of the probe lines DOS,
// INC and "}".
TEST_F(CommandDispatchTest, OnlyTheSelectedProcedureIsDispatched) {
  const std::vector<SelectionCase> cases = {
      {"request is a prefix of the first matching name",
       {"PROCEDURE TESTING", "}", "RETURN", "PROCEDURE TEST", "INC"}, "TEST",
       ".\\TRELK.TKL(2): } command invalid in this location.\n"},
      {"the next PROCEDURE ends the selected one",
       {"PROCEDURE A", "DOS", "procedure b", "INC", "PROCEDURE C", "}"}, "B",
       ".\\TRELK.TKL(4): INC command invalid in this location.\n"},
      {"no name: a procedure after comments and blanks is the build",
       {"* c", "", "   ", "PROCEDURE A", "DOS", "RETURN", "INC"}, "",
       ".\\TRELK.TKL(5): DOS command invalid in this location.\n"},
      {"no name: the second PROCEDURE ends the first",
       {"PROCEDURE A", "DOS", "PROCEDURE B", "INC"}, "",
       ".\\TRELK.TKL(2): DOS command invalid in this location.\n"},
      {"a PROCEDURE without a name is reported and the search goes on",
       {"PROCEDURE", "DOS", "PROCEDURE   ", "PROCEDURE A", "INC"}, "A",
       ".\\TRELK.TKL(1): PROCEDURE name missing.\n"
       ".\\TRELK.TKL(3): PROCEDURE name missing.\n"
       ".\\TRELK.TKL(5): INC command invalid in this location.\n"},
      {"RETURN ends the pass", {"DOS", "return", "INC"}, "",
       ".\\TRELK.TKL(1): DOS command invalid in this location.\n"},
      {"procedure not found: nothing dispatched", {"PROCEDURE A", "DOS", "RETURN"}, "B", ""},
  };
  // All cases run on the same fixture, so fresh_run() has to come before each interpret().
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_run();
    interpret(c.file, c.procedure);
    EXPECT_EQ(os.console, c.console);
    // Every report expected in this table is an error, so the marker must be up exactly when the
    // console has text.
    EXPECT_EQ(rs.diag.error_flag, !c.console.empty());
  }
}

// Has no procedure field: a listing is asked for with /P and no name.
struct ListingCase {
  const char* what;
  Lines file;
  std::string console;
};

// The listing prints PROCEDURE lines without their indentation but in their own spelling, hence
// "procedure Test". "Command file" stands for commands outside any procedure and appears once,
// however many there are. It is printed on reading the line after such a command, so "* note" is
// enough to bring it out, while a command with nothing after it stays unlisted.
TEST_F(CommandDispatchTest, ProcedureListing) {
  const std::string head = "\n--- Procedures found in .\\TRELK.TKL ---\n";
  const std::vector<ListingCase> cases = {
      {"commands on top, two procedures",
       {"* the default build", "OUTPUT prog", "FILE main", "PROCEDURE Build", "DOS x", "RETURN",
        "   procedure Test", "FILE t", "RETURN", "FILE after"},
       head + "Command file  .\\TRELK.TKL\nPROCEDURE Build\nprocedure Test\n"},
      {"no commands on top", {"", "PROCEDURE A", "FILE a", "RETURN", "FILE b"},
       head + "PROCEDURE A\n"},
      {"a single command is listed when the next line is read",
       {"FILE a", "* note", "PROCEDURE A"},
       head + "Command file  .\\TRELK.TKL\nPROCEDURE A\n"},
      {"a command on the last line is never listed", {"PROCEDURE A", "RETURN", "FILE a"},
       head + "PROCEDURE A\n"},
      {"no procedures", {"FILE a", "FILE b"}, head + "Command file  .\\TRELK.TKL\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_run();
    interpret(c.file, "", {"/P"});
    EXPECT_EQ(os.console, c.console);
    // "DOS x" inside a procedure would be an error in a normal pass; that the marker stays down
    // shows that a listing does not dispatch the commands it passes.
    EXPECT_FALSE(rs.diag.error_flag);
  }
}

// First gives each field a value unlike its default, then runs a file with no command, so whatever
// still holds the old value was missed by the reset. A field added to the defaults needs both
// halves here: without the wrong value beforehand, its check could pass for a field that is never
// reset.
TEST_F(CommandDispatchTest, DefaultsOverwriteWhatCameBefore) {
  rs.diag.error_flag = true;
  rs.diag.line_number = 77;
  rs.line.pass = 1;
  rs.diag.control_phase = false;
  rs.control.objdir = rs.control.ldir = rs.control.output_name = "X";
  rs.control.fpath = rs.control.ipath = rs.control.opath = rs.control.lpath = "X";
  rs.control.linkmap_text = rs.control.clipver_text = rs.control.cliptemp_drive = "X";
  rs.control.linker_name = "LINK";
  rs.control.linker_command = "LINK @X";
  rs.control.linker_names_linkfile = false;
  rs.control.linker_force_redirect = rs.control.linker_suppress_redirect = true;
  rs.control.flags_seen = rs.control.linker_seen = rs.control.linkmap_seen = rs.control.clipver_seen = rs.control.cliptemp_seen = true;
  rs.control.objdir_seen = rs.control.ldir_seen = rs.control.output_seen = rs.control.fext_seen = rs.control.iext_seen = true;
  rs.clp.in_sequence = rs.clp.group_needs_compile = rs.clp.has_outside_member = true;
  rs.clp.member_count = 3;
  rs.clp.name = "X";
  rs.link.first_entry = false;
  rs.planner.compile_needed = rs.clp.sources_copied = rs.planner.clipper_accepts_o = true;
  rs.flags.list_procedures = rs.flags.syntax_only = rs.flags.force_compile = rs.flags.quiet = rs.flags.assume_memvars = true;
  rs.flags.link_objects = rs.flags.redirect_compile = rs.flags.redirect_link = rs.flags.line_numbers = false;
  rs.planner.source_count = 9;
  rs.planner.alt_object_dir_active = true;
  interpret({"* only a comment"});

  // The pass marks itself as the second one and as being in the control phase, replacing the
  // values set above.
  EXPECT_EQ(rs.line.pass, 2);
  EXPECT_TRUE(rs.diag.control_phase);
  EXPECT_FALSE(rs.diag.error_flag);
  EXPECT_EQ(rs.diag.line_number, 2);  // one line read, then the end of the file
  for (const std::string* s : {&rs.control.objdir, &rs.control.ldir, &rs.control.output_name, &rs.control.fpath, &rs.control.ipath,
                               &rs.control.opath, &rs.control.lpath, &rs.control.linkmap_text, &rs.control.clipver_text,
                               &rs.control.cliptemp_drive, &rs.clp.name})
    EXPECT_EQ(*s, "");
  EXPECT_EQ(rs.control.linker_name, "PLINK86");
  EXPECT_EQ(rs.control.linker_command, "PLINK86 @TRELKPER.LNK");
  EXPECT_TRUE(rs.control.linker_names_linkfile);
  EXPECT_FALSE(rs.control.linker_force_redirect || rs.control.linker_suppress_redirect);
  EXPECT_FALSE(rs.control.flags_seen || rs.control.linker_seen || rs.control.linkmap_seen || rs.control.clipver_seen ||
               rs.control.cliptemp_seen || rs.control.objdir_seen || rs.control.ldir_seen || rs.control.output_seen ||
               rs.control.fext_seen || rs.control.iext_seen);
  EXPECT_FALSE(rs.clp.in_sequence || rs.clp.group_needs_compile || rs.clp.has_outside_member);
  EXPECT_EQ(rs.clp.member_count, 0);
  EXPECT_TRUE(rs.link.first_entry);
  EXPECT_FALSE(rs.planner.compile_needed || rs.clp.sources_copied || rs.planner.clipper_accepts_o);
  EXPECT_FALSE(rs.flags.list_procedures || rs.flags.syntax_only || rs.flags.force_compile || rs.flags.quiet ||
               rs.flags.assume_memvars);
  EXPECT_TRUE(rs.flags.link_objects && rs.flags.redirect_compile && rs.flags.redirect_link && rs.flags.line_numbers);
  EXPECT_EQ(rs.planner.source_count, 0);  // 1, less the one taken off when the pass ends
  EXPECT_FALSE(rs.planner.alt_object_dir_active);
  // No name was asked for, so the file itself is the build and counts as found, even with a
  // comment as its sole content.
  EXPECT_TRUE(rs.line.procedure_found);
}

TEST_F(CommandDispatchTest, LastLineWithoutLineEndIsDispatched) {
  open_input("TRELK.TKL", "INC\r\nDOS");
  rs.run.command_file_name = ".\\TRELK.TKL";
  rs.run.args = {"trelk"};
  trelk::interpret_commands(rs);
  EXPECT_EQ(os.console, ".\\TRELK.TKL(1): INC command invalid in this location.\n"
                        ".\\TRELK.TKL(2): DOS command invalid in this location.\n");
}

// The values set here differ from the defaults, so finding them unchanged proves that the pass
// returns before it resets anything, not merely before it reads.
TEST_F(CommandDispatchTest, NothingHappensWithoutAnInputStream) {
  rs.diag.error_flag = true;
  rs.diag.line_number = 0;
  rs.planner.source_count = 5;
  rs.run.input_stream.reset();
  trelk::interpret_commands(rs);
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_EQ(rs.diag.line_number, 0);
  EXPECT_EQ(rs.planner.source_count, 5);
  EXPECT_EQ(os.console, "");
}

// The bytes come from a fixed start value, so a failure can be repeated. Unsigned arithmetic wraps
// around by definition, and the top byte is used because the low bits of such a generator repeat
// after a short cycle.
TEST_F(CommandDispatchTest, BinaryDataIsReadToTheEndWithoutHarm) {
  std::string bytes;
  unsigned state = 99;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1664525u + 1013904223u;
    char c = static_cast<char>((state >> 24) & 0xff);
    bytes.push_back(c == '\x1a' ? ' ' : c);  // Ctrl-Z would end the file at once
  }
  open_input("TRELK.TKL", bytes + "\r\n");
  rs.run.command_file_name = ".\\TRELK.TKL";
  rs.run.args = {"trelk"};
  trelk::interpret_commands(rs);
  // The text is not checked, just that reading went on to the end. The division gives 395, and
  // 100000 bytes cut into pieces of at most 253 need 396 reads even without a single line end
  // among them, so stopping early would show.
  EXPECT_GT(rs.diag.line_number, 100000 / 253);
}

}  // namespace

namespace {

// The console of a run up to and with the line after the banner.
std::string run_head() {
  // Takes the banner from show_banner() itself, so a new wording breaks the help tests and not the
  // ones below.
  platform::MemoryPlatform banner_only;
  trelk::show_banner(banner_only);
  return "\n\n" + banner_only.console + "\n";
}

// Names no command file, so the run falls back to TRELK.TKL. After a listing it ends there:
// nothing is run and no TRELKPER.TK$ is left behind.
TEST(CommandDispatchRun, ListingOfTheDefaultCommandFile) {
  trelk_test::MemoryRun run;
  run.os.add_file("TRELK.TKL", crlf_file({"* default build", "OUTPUT prog", "FILE main",
                                          "PROCEDURE Build", "FILE a", "RETURN",
                                          "PROCEDURE Test", "FILE t", "RETURN"}));
  run.run({"/P"});
  EXPECT_EQ(run.os.console, run_head() +
                                "\n--- Procedures found in .\\TRELK.TKL ---\n"
                                "Command file  .\\TRELK.TKL\n"
                                "PROCEDURE Build\n"
                                "PROCEDURE Test\n");
  EXPECT_FALSE(run.ran);
  EXPECT_FALSE(run.os.exists("TRELKPER.TK$"));
}

TEST(CommandDispatchRun, BothPassesReportEveryFaultyLine) {
  trelk_test::MemoryRun run;
  run.os.add_file("CMD.TKL", crlf_file({"* faults", "/ELSE", "/IFDEF NOPE", "DOS excluded",
                                        "/ENDIF", "DOS copy a b", "ENDEXT", "/DEFINE"}));
  run.run({"cmd"});
  // The preprocessing pass reports first; its lines then read as empty lines.
  EXPECT_EQ(run.os.console, run_head() +
                                "CMD.TKL(2): ELSE command found with no matching IFxxx command.\n"
                                "CMD.TKL(8): /DEFINE identifier name missing.\n"
                                "CMD.TKL(6): DOS command invalid in this location.\n"
                                "CMD.TKL(7): ENDEXT command without matching EXT command.\n");
  EXPECT_FALSE(run.ran);
  EXPECT_FALSE(run.os.exists("TRELKPER.TK$"));
}

// The message about missing source files shows that the run got past both passes. In the test
// above, where the second pass finds errors too, the run ends without reaching it.
TEST(CommandDispatchRun, PreprocessingErrorsAloneDoNotStopTheRun) {
  trelk_test::MemoryRun run;
  run.os.add_file("CMD.TKL", crlf_file({"/ENDIF"}));
  run.run({"cmd"});
  EXPECT_EQ(run.os.console, run_head() +
                                "CMD.TKL(1): /ENDIF command found with no matching IFxxx command.\n"
                                "[TRELK] No source files listed in the command file.\n");
}

}  // namespace
