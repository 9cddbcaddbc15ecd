#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/planner/ClpSequence.h"

namespace {

// The compile step the defaults give a group APP of extension .PRG.
const std::string APP_STEP =
    "Echo \b\r\n"
    "Echo --- Compiling: .\\APP.CLP (.PRG) to .\\APP.OBJ ---\r\n"
    "Clipper @APP >>.\\TRELK.OUT\r\n"
    "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\r\n"
    "If ERRORLEVEL 1 Erase .\\APP.OBJ >NUL:\r\n";

// A platform whose renames always fail, as when the target cannot be replaced.
struct NoRenamePlatform : platform::MemoryPlatform {
  // Creating and writing files still works, so a sequence gets as far as its closing command
  // before it fails.
  bool rename(std::string_view, std::string_view) override { return false; }
};

// One RunState past its control phase, with a PLINK86 script as link file and
// the batch file open; lines come from CMD.TKL.
template <typename Os>
struct Planner {
  Os os;
  // Declared behind os, from which it is constructed; the template parameter lets the same set-up
  // run on a platform with failing renames.
  trelk::RunState rs{os};

  Planner() {
    rs.run.command_file_name = "CMD.TKL";
    rs.diag.control_phase = false;
    rs.planner.linker_kind = trelk::LINKER_KIND_PLINK86;
    // The batch and link files are both open from the start, so bat() and lnk() can show an empty
    // text where nothing may be written.
    rs.run.batch_stream = os.create("TRELKPER.BAT");
    rs.run.link_stream = os.create("TRELKPER.LNK");
  }

  void open(const std::string& text) {
    os.add_file("CMD.TKL", text);
    rs.run.input_stream = os.open_read("CMD.TKL");
    rs.diag.line_number = 0;
  }

  // Reads the next command line, which must be there.
  void next() { ASSERT_FALSE(trelk::next_command_line(rs)); }

  std::string bat() const { return os.file("TRELKPER.BAT")->contents; }
  std::string lnk() const { return os.file("TRELKPER.LNK")->contents; }

  // Opens the sequence of the first line and pretends its members were read:
  // each given member line is written into the work file and counted.
  void scanned(const std::vector<std::string>& members) {
    // Reads the CLP line itself, which begin_clp_sequence then takes from the state.
    next();
    trelk::begin_clp_sequence(rs);
    ASSERT_TRUE(rs.clp.in_sequence);
    ASSERT_TRUE(rs.clp.work_stream);
    for (const std::string& m : members) {
      // The line feed arrives in the file as CR LF, as the expected contents in the tests show.
      rs.clp.work_stream->write(m + "\n");
      // Writing and counting go together: a closing command that finds a count of zero reports a
      // group without sources.
      ++rs.clp.member_count;
    }
  }
};

// Takes both bases so that a test can use the planner's members directly. Tests with several cases
// build a separate Planner per case instead.
struct ClpSequenceTest : ::testing::Test, Planner<platform::MemoryPlatform> {};

TEST_F(ClpSequenceTest, BeginOpensTheWorkFileAndRemembersTheStart) {
  struct Case {
    std::string line;
    std::string name, ext;
  };
  // The name loses its directory and is cut to eight characters, so LONGERNAME becomes LONGERNA.
  // The extension is cut to four with its period, and a name without one takes the source
  // extension of the run.
  const std::vector<Case> cases = {
      {"CLP app", "APP", ".SRC"},
      {"  clp   c:\\dir\\app.xyz  rest", "APP", ".XYZ"},
      {"CLP LONGERNAME.PRGX", "LONGERNA", ".PRG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Planner<platform::MemoryPlatform> p;
    p.rs.run.source_ext = ".SRC";
    // Set to true so that the copy kept in compile_needed_before can be told from a field left at
    // false.
    p.rs.planner.compile_needed = true;
    // Both entries start marked, as if an earlier group had used them; opening a new group has to
    // clear the marks.
    p.rs.control.objalt_list = {{"O1", "S1\\", true}, {"O2", "", true}};
    const std::string first = "* group\r\n" + c.line + "\r\n";
    p.open(first + "FILE A\r\n");
    p.next();
    trelk::begin_clp_sequence(p.rs);
    EXPECT_EQ(p.os.console, "");
    EXPECT_TRUE(p.rs.clp.in_sequence);
    EXPECT_EQ(p.rs.clp.name, c.name);
    EXPECT_EQ(p.rs.clp.ext, c.ext);
    EXPECT_EQ(p.rs.clp.start_line, 2);
    // The position is behind the CLP line, where a rereading finds the first member. Two line ends
    // each read as one character: for "CLP app" 18 bytes give 16.
    EXPECT_EQ(p.rs.clp.start_position, static_cast<long>(first.size() - 2));
    EXPECT_TRUE(p.rs.clp.compile_needed_before);
    EXPECT_EQ(p.rs.clp.member_count, 0);
    EXPECT_FALSE(p.rs.control.objalt_list[0].used_in_clp);
    EXPECT_FALSE(p.rs.control.objalt_list[1].used_in_clp);
    ASSERT_TRUE(p.rs.clp.work_stream);
    EXPECT_TRUE(p.os.exists("TRELKPER.CLP"));
  }
}

TEST_F(ClpSequenceTest, BeginRefusals) {
  struct Case {
    std::string line;
    bool nested;
    bool create_fails;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"CLP", false, false, "CLP filename missing."},
      {"CLP     ", false, false, "CLP filename missing."},
      {"CLP C:\\DIR\\", false, false, "CLP filename missing."},
      {"CLP APP", true, false, "CLP command cannot be nested."},
      {"CLP APP", false, true, "Unable to open temporary file TRELKPER.CLP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Planner<platform::MemoryPlatform> p;
    // Has to be arranged before the sequence is opened, because the work file is created there.
    if (c.create_fails) p.os.fail_create = {"TRELKPER.CLP"};
    // The line in front makes CLP the second one, matching the number in the expected messages.
    p.open("FILE X\r\n" + c.line + "\r\n");
    p.next();
    p.next();
    p.rs.clp.in_sequence = c.nested;
    // Recognizable values that neither the file nor the line count would produce, so an
    // overwritten start is noticed.
    p.rs.clp.start_line = 77;
    p.rs.clp.start_position = 5;
    trelk::begin_clp_sequence(p.rs);
    EXPECT_EQ(p.os.console, "CMD.TKL(2): " + c.message + "\n");
    EXPECT_TRUE(p.rs.diag.error_flag);
    // A refusal leaves this as it was: closed for a faulty CLP, still open for a nested one.
    EXPECT_EQ(p.rs.clp.in_sequence, c.nested);
    EXPECT_FALSE(p.rs.clp.work_stream);
    if (c.nested) {
      // The open sequence keeps its start for the rereadings.
      EXPECT_EQ(p.rs.clp.start_line, 77);
      EXPECT_EQ(p.rs.clp.start_position, 5);
    }
  }
}

// Later readings pass over the same lines again, so a nested CLP would otherwise be reported once
// per reading. The outer group's name and start stay untouched as well.
TEST_F(ClpSequenceTest, NestedClpIsSilentInLaterReadings) {
  open("CLP OTHER\r\n");
  next();
  rs.clp.in_sequence = true;
  rs.clp.pass = trelk::CLP_PASS_RECHECK;
  rs.clp.name = "APP";
  rs.clp.start_line = 3;
  trelk::begin_clp_sequence(rs);
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.diag.error_flag);
  EXPECT_EQ(rs.clp.name, "APP");
  EXPECT_EQ(rs.clp.start_line, 3);
}

TEST_F(ClpSequenceTest, ClosingWithoutASequence) {
  for (const std::string word : {"ENDCLP", "{ENDCLP"}) {
    SCOPED_TRACE(word);
    Planner<platform::MemoryPlatform> p;
    p.open(word + "\r\n");
    p.next();
    // The brace form is marked by hand before the call, and the message must then name the command
    // with its brace.
    p.rs.line.clp_block_form = word[0] == '{';
    trelk::end_clp_sequence(p.rs);
    EXPECT_EQ(p.os.console, "CMD.TKL(1): " + word + " without CLP.\n");
    EXPECT_TRUE(p.rs.diag.error_flag);
    EXPECT_EQ(p.lnk(), "");
    EXPECT_EQ(p.bat(), "");
  }
}

// The error still closes the sequence and its work file, so that following lines are not taken for
// members.
TEST_F(ClpSequenceTest, SequenceWithoutMembers) {
  open("CLP APP\r\nENDCLP\r\n");
  scanned({});
  next();
  trelk::end_clp_sequence(rs);
  EXPECT_EQ(os.console, "CMD.TKL(2): No source commands found in CLP...ENDCLP sequence.\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_FALSE(rs.clp.in_sequence);
  EXPECT_FALSE(rs.clp.work_stream);
  EXPECT_EQ(lnk(), "");
  EXPECT_EQ(bat(), "");
  EXPECT_TRUE(rs.clp.file_list.empty());
}

// A group that needs no compile still gets its link entry, but the commands in its ENDCLP block
// are passed over. The DOS line therefore leaves no trace in the batch file, and the FILE line is
// reported without ending the skip.
TEST_F(ClpSequenceTest, UpToDateGroupSkipsItsEndclpBlock) {
  open("CLP APP\r\n{ENDCLP\r\nDOS clipper @app\r\n\r\nFILE Y\r\n}\r\nNEXT\r\n");
  scanned({"A.PRG", "B.PRG"});
  next();
  rs.line.clp_block_form = true;
  trelk::end_clp_sequence(rs);
  EXPECT_EQ(os.console, "CMD.TKL(5): Invalid command.  Expecting }.\n");
  EXPECT_EQ(lnk(), "FILE APP.OBJ\r\n");
  EXPECT_EQ(bat(), "");
  EXPECT_FALSE(rs.clp.in_sequence);
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_SCAN);
  EXPECT_TRUE(rs.clp.file_list.empty());
  // The work file stays for the clean-up; no NAME.CLP is made.
  ASSERT_TRUE(os.exists("TRELKPER.CLP"));
  EXPECT_EQ(os.file("TRELKPER.CLP")->contents, "A.PRG\r\nB.PRG\r\n");
  EXPECT_FALSE(os.exists("APP.CLP"));
  next();
  EXPECT_EQ(rs.line.command_word, "NEXT");
  EXPECT_EQ(rs.diag.line_number, 7);
}

TEST_F(ClpSequenceTest, CompiledGroupBecomesItsClpFile) {
  struct Case {
    bool member_newer, force, compiled;
  };
  const std::vector<Case> cases = {
      {true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member_newer << c.force);
    Planner<platform::MemoryPlatform> p;
    p.os.add_file("APP.CLP", "OLD.PRG\r\n");
    p.rs.clp.made_earlier.insert("APP.CLP");  // an earlier run's, as its journal says
    p.open("CLP APP\r\nENDCLP\r\nNEXT\r\n");
    p.scanned({"A.PRG", "C:\\SRC\\B.PRG"});
    p.rs.clp.group_needs_compile = c.member_newer;
    p.rs.flags.force_compile = c.force;
    p.next();
    trelk::end_clp_sequence(p.rs);
    EXPECT_EQ(p.os.console, "");
    EXPECT_EQ(p.lnk(), "FILE APP.OBJ\r\n");
    EXPECT_FALSE(p.rs.clp.in_sequence);
    ASSERT_TRUE(p.os.exists("APP.CLP"));
    if (c.compiled) {
      EXPECT_EQ(p.bat(), APP_STEP);
      EXPECT_EQ(p.os.file("APP.CLP")->contents, "A.PRG\r\nC:\\SRC\\B.PRG\r\n");
      EXPECT_FALSE(p.os.exists("TRELKPER.CLP"));
      ASSERT_EQ(p.rs.clp.file_list.size(), 1u);
      EXPECT_EQ(p.rs.clp.file_list[0].file_name, "APP.CLP");
    } else {
      EXPECT_EQ(p.bat(), "");
      EXPECT_EQ(p.os.file("APP.CLP")->contents, "OLD.PRG\r\n");
      EXPECT_TRUE(p.rs.clp.file_list.empty());
    }
    p.next();
    EXPECT_EQ(p.rs.line.command_word, "NEXT");
  }
}

// The rename has to come before the link entry and the compile step. Written earlier, they would
// refer to a group file that was not put in place.
TEST(ClpSequenceRename, FailedRenameEndsTheSequenceWithoutStepOrEntry) {
  Planner<NoRenamePlatform> p;
  p.open("CLP APP\r\nENDCLP\r\nFILE LATER\r\n");
  p.scanned({"A.PRG"});
  p.rs.clp.group_needs_compile = true;
  p.next();
  trelk::end_clp_sequence(p.rs);
  EXPECT_EQ(p.os.console, "CMD.TKL(2): Unable to rename temporary file TRELKPER.CLP to APP.CLP\n");
  EXPECT_TRUE(p.rs.diag.error_flag);
  EXPECT_EQ(p.lnk(), "");
  EXPECT_EQ(p.bat(), "");
  EXPECT_TRUE(p.rs.clp.file_list.empty());
  // Later lines are no members of a sequence that failed.
  EXPECT_FALSE(p.rs.clp.in_sequence);
  EXPECT_EQ(p.rs.clp.pass, trelk::CLP_PASS_SCAN);
}

TEST_F(ClpSequenceTest, ObjaltDirectoryStartsASecondReading) {
  const std::string clp_line = "* x\r\nCLP APP\r\n";
  open(clp_line + "FILE A\r\nFILE B\r\nENDCLP\r\n");
  rs.control.objdir = "OBJ";
  rs.control.objalt_list = {{"OBJ1", "C:\\A\\", false}, {"OBJ2", "C:\\B\\", false},
                    {"OBJ3", "", false}};
  // Saved when the sequence opens and brought back for the recheck, although the members set it to
  // true in between.
  rs.planner.compile_needed = false;
  next();
  ASSERT_EQ(rs.line.command_word, "CLP");
  trelk::begin_clp_sequence(rs);
  ASSERT_TRUE(rs.clp.work_stream);
  // What the members did in the scan: the second was found in C:\B\ and newer.
  next();
  rs.clp.work_stream->write("A.PRG\n");
  ++rs.clp.member_count;
  next();
  rs.clp.work_stream->write("C:\\B\\B.PRG\n");
  ++rs.clp.member_count;
  // Two entries are marked, and the directory last in use is that of OBJ3. The recheck must still
  // choose OBJ2, the first marked entry in list order.
  rs.control.objalt_list[1].used_in_clp = true;
  rs.control.objalt_list[2].used_in_clp = true;
  rs.planner.alt_object_dir_active = true;
  rs.planner.alt_object_dir = "OBJ3";
  rs.planner.compile_needed = true;
  rs.clp.group_needs_compile = true;
  next();
  trelk::end_clp_sequence(rs);

  EXPECT_EQ(os.console, "");
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_RECHECK);
  EXPECT_TRUE(rs.clp.in_sequence);
  EXPECT_EQ(rs.planner.alt_object_dir, "OBJ2");
  EXPECT_FALSE(rs.planner.compile_needed);
  EXPECT_FALSE(rs.clp.group_needs_compile);
  // Nothing goes into the link or batch file yet, because the object's directory is settled only
  // when the second reading closes.
  EXPECT_EQ(lnk(), "");
  EXPECT_EQ(bat(), "");
  // The work file keeps what the scan wrote; the rereading neither empties it nor repeats the
  // members.
  EXPECT_EQ(os.file("TRELKPER.CLP")->contents, "A.PRG\r\nC:\\B\\B.PRG\r\n");
  // The members come again, with their own line numbers.
  EXPECT_EQ(rs.diag.line_number, 2);
  next();
  EXPECT_EQ(rs.line.command_word, "FILE");
  EXPECT_EQ(rs.diag.line_number, 3);

  // The recheck found the group up to date in OBJ2.
  next();
  // Reads ENDCLP again, after FILE A and FILE B. No member was found newer this time, so the
  // second closing needs no compile.
  next();
  trelk::end_clp_sequence(rs);
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(lnk(), "FILE OBJ2\\APP.OBJ\r\n");
  EXPECT_EQ(bat(), "");
  EXPECT_FALSE(rs.clp.in_sequence);
  // Switched off again, so that commands behind the group do not inherit its object directory.
  EXPECT_FALSE(rs.planner.alt_object_dir_active);
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_SCAN);
}

TEST_F(ClpSequenceTest, RecheckFallsBackToObjdirWithoutAMarkedEntry) {
  open("CLP APP\r\nENDCLP\r\n");
  rs.control.objdir = "OBJ";
  rs.control.objalt_list = {{"OBJ1", "C:\\A\\", false}};
  scanned({"A.PRG"});
  // With this flag set, the recheck starts even though no entry is marked. The directory then
  // comes from OBJDIR, and the stale name must not survive.
  rs.planner.alt_object_dir_active = true;
  rs.planner.alt_object_dir = "STALE";
  next();
  trelk::end_clp_sequence(rs);
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_RECHECK);
  EXPECT_EQ(rs.planner.alt_object_dir, "OBJ");
}

TEST_F(ClpSequenceTest, OutsideMemberStartsACopyReadingBeforeTheStep) {
  open("CLP APP\r\nFILE C:\\SRC\\B\r\nENDCLP\r\nNEXT\r\n");
  // Opens the sequence without members, since the test adds the outside member itself after
  // reading its line.
  scanned({});
  ASSERT_TRUE(rs.clp.work_stream);
  next();
  rs.clp.work_stream->write("C:\\SRC\\B.PRG\n");
  ++rs.clp.member_count;
  // This flag together with the need to compile makes the closing command go back for a copy
  // reading instead of writing the step at once.
  rs.clp.has_outside_member = true;
  rs.clp.group_needs_compile = true;
  rs.planner.compile_needed = true;
  next();
  trelk::end_clp_sequence(rs);

  EXPECT_EQ(os.console, "");
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_COPY);
  EXPECT_TRUE(rs.clp.in_sequence);
  // The entry stands at the sequence's place; the step waits for the copies.
  EXPECT_EQ(lnk(), "FILE APP.OBJ\r\n");
  EXPECT_EQ(bat(), "");
  // The rename is already done in the first closing, so the copy reading finds the group file
  // under its final name.
  EXPECT_EQ(os.file("APP.CLP")->contents, "C:\\SRC\\B.PRG\r\n");
  EXPECT_EQ(rs.diag.line_number, 1);
  next();
  EXPECT_EQ(rs.diag.line_number, 2);
  // What the member wrote in the copy reading.
  rs.run.batch_stream->write("Copy C:\\SRC\\B.PRG .\\B.PRG >NUL:\n");
  next();
  EXPECT_EQ(rs.line.command_word, "ENDCLP");
  // The second closing adds the step and nothing else: the link entry from the first one must not
  // appear twice.
  trelk::end_clp_sequence(rs);

  EXPECT_EQ(os.console, "");
  // The copy commands must stand in front of the step, because the batch file runs from top to
  // bottom and the compile comes after the copies.
  EXPECT_EQ(bat(), "Copy C:\\SRC\\B.PRG .\\B.PRG >NUL:\r\n" + APP_STEP);
  EXPECT_EQ(lnk(), "FILE APP.OBJ\r\n");
  EXPECT_TRUE(rs.clp.sources_copied);
  EXPECT_FALSE(rs.clp.in_sequence);
  // Cleared at the end, so that a following group is not sent into a copy reading on account of
  // this one.
  EXPECT_FALSE(rs.clp.has_outside_member);
  EXPECT_EQ(rs.clp.pass, trelk::CLP_PASS_SCAN);
  next();
  EXPECT_EQ(rs.line.command_word, "NEXT");
}

}  // namespace
