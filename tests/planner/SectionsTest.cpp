#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/planner/Sections.h"

namespace {

using trelk::LINKER_KIND_BLINKER;
using trelk::LINKER_KIND_LINK;
using trelk::LINKER_KIND_PLINK86;
using trelk::LinkerKind;

// A SECTION line read from CMD.TKL by a planner past its control phase, with
// the sources A and B (and their newer objects), the LDIR source SRC\A.PRG
// and the include file X.H.
struct SectionRun {
  platform::MemoryPlatform os;
  trelk::RunState rs{os};

  // The handler works on the line last read, so the constructor does the reading. The tick makes
  // the objects newer than the sources, which keeps the batch file empty.
  SectionRun(LinkerKind kind, const std::string& text) {
    os.add_file("A.PRG", "");
    os.add_file("B.PRG", "");
    os.add_file("SRC\\A.PRG", "");
    os.add_file("X.H", "");
    os.tick();
    os.add_file("A.OBJ", "");
    os.add_file("B.OBJ", "");
    rs.run.command_file_name = "CMD.TKL";
    rs.diag.control_phase = false;
    rs.planner.clipper_single_module = true;
    rs.control.ldir = "SRC";
    rs.planner.clipper_accepts_o = true;
    rs.planner.linker_kind = kind;
    rs.run.batch_stream = os.create("TRELKPER.BAT");
    rs.run.link_stream = os.create("TRELKPER.LNK");
    os.add_file("CMD.TKL", text);
    rs.run.input_stream = os.open_read("CMD.TKL");
    rs.diag.line_number = 0;
    // next_command_line returns true at the end of the input, so true here means that nothing was
    // read.
    if (trelk::next_command_line(rs)) ADD_FAILURE() << "no line";
  }

  // The constructor created both files, so file() finds them.
  std::string lnk() const { return os.file("TRELKPER.LNK")->contents; }
  std::string bat() const { return os.file("TRELKPER.BAT")->contents; }
};

TEST(SectionsTest, LinesWrittenByKindAndForm) {
  struct Case {
    LinkerKind kind;
    std::string line;
    std::string link;     // the link file afterwards
    std::string message;  // the console afterwards, without the "CMD.TKL(1): " prefix
  };
  // The SECTION line is rebuilt in upper case with single blanks, so "  section    " becomes
  // SECTION. A word behind it must match in full: INTOX is refused. LINK gets no SECTION line, but
  // the names behind FILE still enter its object list, and A.OBJ has no line end because the file
  // is not finished here.
  const std::vector<Case> cases = {
      {LINKER_KIND_PLINK86, "SECTION", "SECTION\r\n", ""},
      {LINKER_KIND_BLINKER, "SECTION", "SECTION\r\n", ""},
      {LINKER_KIND_LINK, "SECTION", "", ""},
      {LINKER_KIND_PLINK86, "  section    ", "SECTION\r\n", ""},
      {LINKER_KIND_PLINK86, "SECTION INTO OVL1 FILE A", "SECTION INTO OVL1\r\nFILE A.OBJ\r\n", ""},
      {LINKER_KIND_BLINKER, "section into ovl1.ovl", "SECTION INTO OVL1.OVL\r\n", ""},
      {LINKER_KIND_PLINK86, "SECTION INTO OVL1    ", "SECTION INTO OVL1\r\n", ""},
      {LINKER_KIND_PLINK86, "SECTION   INTO   C:\\O\\OVL1   FILE   A",
       "SECTION INTO C:\\O\\OVL1\r\nFILE A.OBJ\r\n", ""},
      {LINKER_KIND_PLINK86, "SECTION FILE A,B", "SECTION\r\nFILE A.OBJ\r\nFILE B.OBJ\r\n", ""},
      {LINKER_KIND_BLINKER, "SECTION LFILE A", "SECTION\r\nFILE A.OBJ\r\n", ""},
      {LINKER_KIND_LINK, "SECTION INTO OVL1 FILE A", "A.OBJ", ""},
      {LINKER_KIND_LINK, "SECTION FILE A,B", "A.OBJ+\r\nB.OBJ", ""},
      {LINKER_KIND_PLINK86, "SECTION FILE", "SECTION\r\n", "FILE filename missing."},
      {LINKER_KIND_PLINK86, "SECTION OBJECT X", "", "Invalid command on SECTION line."},
      {LINKER_KIND_PLINK86, "SECTION INTOX", "", "Invalid command on SECTION line."},
      {LINKER_KIND_PLINK86, "SECTION INTO", "",
       "Invalid SECTION INTO command: No overlay filename."},
      {LINKER_KIND_BLINKER, "SECTION INTO    ", "",
       "Invalid SECTION INTO command: No overlay filename."},
      // The overlay line is already out when the word behind it is refused.
      {LINKER_KIND_PLINK86, "SECTION INTO OVL1 OBJECT X", "SECTION INTO OVL1\r\n",
       "Invalid command on SECTION line."},
      {LINKER_KIND_PLINK86, "SECTION INTO OVL1 INTO OVL2", "SECTION INTO OVL1\r\n",
       "Invalid command on SECTION line."},
      {LINKER_KIND_LINK, "SECTION DOS x", "", "Invalid command on SECTION line."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SectionRun run(c.kind, c.line + "\r\n");
    trelk::handle_section_command(run.rs);
    EXPECT_EQ(run.lnk(), c.link);
    EXPECT_EQ(run.os.console, c.message.empty() ? "" : "CMD.TKL(1): " + c.message + "\n");
    EXPECT_EQ(run.rs.diag.error_flag, !c.message.empty());
    // A refused line still counts as a command.
    EXPECT_TRUE(run.rs.line.command_seen);
    // Nothing is out of date: no section form compiles anything by itself.
    EXPECT_EQ(run.bat(), "");
  }
}

TEST(SectionsTest, RefusedInsideClpSequence) {
  for (const std::string line : {"SECTION", "SECTION INTO OVL1 FILE A"}) {
    SCOPED_TRACE(line);
    SectionRun run(LINKER_KIND_PLINK86, line + "\r\n");
    // The refusal comes before anything is written, and A must not join the group either.
    run.rs.clp.in_sequence = true;
    trelk::handle_section_command(run.rs);
    EXPECT_EQ(run.os.console,
              "CMD.TKL(1): SECTION command invalid inside CLP...ENDCLP sequence.\n");
    EXPECT_TRUE(run.rs.diag.error_flag);
    EXPECT_EQ(run.lnk(), "");
    EXPECT_EQ(run.rs.clp.member_count, 0);
  }
}

TEST(SectionsTest, BlockFormTakesItsBlockFromTheFollowingLines) {
  SectionRun run(LINKER_KIND_PLINK86,
                 "SECTION INTO OVL1 {FILE A\r\n"
                 "INC X\r\n"
                 "DOS never written\r\n"
                 "}\r\n"
                 "NEXT\r\n");
  trelk::handle_section_command(run.rs);
  EXPECT_EQ(run.os.console, "");
  EXPECT_EQ(run.lnk(), "SECTION INTO OVL1\r\nFILE A.OBJ\r\n");
  EXPECT_EQ(run.bat(), "");
  ASSERT_FALSE(trelk::next_command_line(run.rs));
  EXPECT_EQ(run.rs.line.command_word, "NEXT");
  EXPECT_EQ(run.rs.diag.line_number, 5);
}

TEST(SectionsTest, ClpAfterSectionOpensTheSequence) {
  SectionRun run(LINKER_KIND_BLINKER, "SECTION INTO OVL2 CLP GROUP.PRG\r\nFILE A\r\n");
  // The sequence stays open after the call and FILE A is left unread. No object line for GROUP is
  // written yet.
  trelk::handle_section_command(run.rs);
  EXPECT_EQ(run.os.console, "");
  EXPECT_EQ(run.lnk(), "SECTION INTO OVL2\r\n");
  EXPECT_TRUE(run.rs.clp.in_sequence);
  EXPECT_EQ(run.rs.clp.name, "GROUP");
  EXPECT_EQ(run.rs.clp.start_line, 1);
  EXPECT_TRUE(run.os.exists("TRELKPER.CLP"));
}

}  // namespace
