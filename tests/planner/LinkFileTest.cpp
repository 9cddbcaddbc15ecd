#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/interpreter/CommandDispatch.h"
#include "trelk/planner/LinkFile.h"

namespace {

using trelk_test::crlf;

// The interpretation pass over CMD.TKL, then the close of the link file, on
// a disk with the sources A, B, C (objects up to date), the object C:\X\C.OBJ
// and the libraries L1, L2 in C:\LIBS and X in the current directory.
struct LinkRun : trelk_test::BasicStateFixture<trelk_test::RecordingPlatform> {
  // The sources go on the disk before the clock tick and the objects after it, so FILE lines find
  // up-to-date objects and plan no compile.
  LinkRun() {
    for (const char* source : {"A.PRG", "B.PRG", "C.PRG", "C:\\SRC2\\B.PRG"}) os.add_file(source, "");
    os.tick();
    for (const char* object : {"A.OBJ", "B.OBJ", "C.OBJ", "OBJ\\A.OBJ", "OBJ\\B.OBJ", "OBJ\\C.OBJ",
                               "OBJ2\\B.OBJ", "C:\\X\\C.OBJ"})
      os.add_file(object, "");
    for (const char* library : {"C:\\LIBS\\L1.LIB", "C:\\LIBS\\L2.LIB", "X.LIB"}) os.add_file(library, "");
    rs.run.command_file_name = "CMD.TKL";
  }

  // Interprets the lines ("\n"-separated) and completes the link file.
  void run(const std::string& lines) {
    // The order matters: the interpreter needs the input and the output streams open, and
    // finish_link_file comes last because a response file still has an open object line and later
    // fields to write.
    open_input("CMD.TKL", crlf(lines));
    open_streams();
    trelk::interpret_commands(rs);
    trelk::finish_link_file(rs);
  }
};

struct Case {
  std::string title;
  std::string lines;    // the command file
  std::string lnk;      // the whole link file, "\n" for its line ends
  std::string console;  // the whole console
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    LinkRun run;
    run.run(c.lines);
    EXPECT_EQ(run.lnk(), crlf(c.lnk));
    EXPECT_EQ(run.os.console, c.console);
    EXPECT_EQ(run.rs.diag.error_flag, !c.console.empty());
  }
}

TEST(LinkFileTest, ResponseFileForm) {
  // Object lines are joined by a plus at the line end, the last one without it, and an unused
  // field stays as an empty line. Without OUTPUT the first object names the program: A from
  // OBJ\A.OBJ, or GROUP when a CLP sequence comes first. OUTPUT is put in upper case, while
  // LINKMAP keeps its case and loses what follows the blank, so "Prog.map s,a" leaves Prog.map.
  run_cases({
      {"the four fields",
       "LINKER LINK\nOBJDIR OBJ\nLPATH C:\\LIBS\nFILE A,B\nOBJECT C:\\X\\C\nLIBRARY L1\n",
       "OBJ\\A.OBJ+\nOBJ\\B.OBJ+\nC:\\X\\C.OBJ\nA\n\nC:\\LIBS\\L1.LIB\n", ""},
      {"OUTPUT and LINKMAP fill their fields",
       "LINKER LINK\nLINKMAP Prog.map s,a\nOUTPUT prog.exe\nFILE A\n", "A.OBJ\nPROG.EXE\nProg.map\n\n", ""},
      {"libraries of every command in command order",
       "LINKER LINK\nLPATH C:\\LIBS\nSEARCH L2\nFILE A\nALLOCATE X\nLIBRARY L1\n",
       "A.OBJ\nA\n\nC:\\LIBS\\L2.LIB+\nX.LIB+\nC:\\LIBS\\L1.LIB\n", ""},
      {"no object entry: empty first line, no output name",
       "LINKER LINK\nLIBRARY X\n", "\n\n\nX.LIB\n", ""},
      {"lines for the script kinds write nothing",
       "LINKER LINK\nFILE A\nSECTION INTO OVL\nVERBOSE\nBLINKER EXECUTABLE COMPRESS\nOUTPUT P\n",
       "A.OBJ\nP\n\n\n", ""},
      {"a CLP sequence names the output",
       "LINKER LINK\nCLP GROUP\nFILE A\nFILE B\nENDCLP\nFILE C\n", "GROUP.OBJ+\nC.OBJ\nGROUP\n\n\n", ""},
  });
}

TEST(LinkFileTest, ScriptForm) {
  run_cases({
      {"entries in command order, PLINK86 by default", "FILE A\nLIBRARY X\nFILE B\n",
       "FILE A.OBJ\nLIBRARY X.LIB\nFILE B.OBJ\n", ""},
      {"ALLOCATE is a SEARCH for PLINK86", "LINKER PLINK86\nALLOCATE X\nSEARCH X\n",
       "SEARCH X.LIB\nSEARCH X.LIB\n", ""},
      {"ALLOCATE for BLINKER", "LINKER BLINKER\nALLOCATE X\nSEARCH X\nLIBRARY X\n",
       "ALLOCATE X.LIB\nSEARCH X.LIB\nLIBRARY X.LIB\n", ""},
      {"MAP and OUTPUT where they stand", "LINKER PLINK86\nLINKMAP Prog.map s,a\nOUTPUT PROG\nFILE A\n",
       "MAP = Prog.map s,a\nOUTPUT PROG\nFILE A.OBJ\n", ""},
      {"BLINKER gets no MAP line", "LINKER BLINKER\nLINKMAP Prog.map\nFILE A\n", "FILE A.OBJ\n", ""},
      // Before the kind is settled without a LINKER line, these lines find no script kind.
      {"OUTPUT and pass-through before the first file command", "OUTPUT PROG\nVERBOSE\nFILE A\nOUTPUT Q\n",
       "FILE A.OBJ\n", "CMD.TKL(4): OUTPUT command already found.\n"},
      {"OUTPUT after the first file command", "FILE A\nOUTPUT PROG\n", "FILE A.OBJ\nOUTPUT PROG\n", ""},
      {"pass-through keeps case and leading blanks", "FILE A\n  Verbose  On\n",
       "FILE A.OBJ\n  Verbose  On\n", ""},
      {"BLINKER lines for PLINK86 are dropped", "FILE A\nBLINKER EXECUTABLE Compress\n", "FILE A.OBJ\n", ""},
      {"BLINKER lines for BLINKER are kept", "LINKER BLINKER\nFILE A\nBlinker executable Compress\n",
       "FILE A.OBJ\nBlinker executable Compress\n", ""},
      {"OBJECT written with its found directory", "OBJDIR OBJ\nOBJECT C:\\X\\C.ABC\nFILE A\n",
       "FILE C:\\X\\C.OBJ\nFILE OBJ\\A.OBJ\n", ""},
      {"OBJALT directory for its sources only",
       "OBJDIR OBJ\nOBJALT OBJ2 C:\\SRC2\nFILE A\nFILE C:\\SRC2\\B\nFILE C\n",
       "FILE OBJ\\A.OBJ\nFILE OBJ2\\B.OBJ\nFILE OBJ\\C.OBJ\n", ""},
  });
}

TEST(LinkFileTest, FaultyNames) {
  // A faulty name is reported and left out, and the names around it are still used, so X,,X gives
  // two LIBRARY lines and one message. The written extension does not matter to the search:
  // NOPE.ABC is reported as NOPE.OBJ for an object, NOPE.XYZ as NOPE.LIB for a library. OBJECT,
  // LIBRARY and SEARCH lines also settle the default script kind without a FILE line.
  run_cases({
      {"OBJECT without names", "FILE A\nOBJECT\n", "FILE A.OBJ\n", "CMD.TKL(2): OBJECT filename missing.\n"},
      {"an empty name between commas; the others still go in", "LIBRARY X,,X\n",
       "LIBRARY X.LIB\nLIBRARY X.LIB\n", "CMD.TKL(1): LIBRARY filename missing.\n"},
      {"a comma at the end", "SEARCH X,\n", "SEARCH X.LIB\n", "CMD.TKL(1): SEARCH filename missing.\n"},
      {"a directory without a base name", "OBJECT C:\\X\\\n", "", "CMD.TKL(1): OBJECT filename missing.\n"},
      {"objects not found keep their name", "OBJECT NOPE.ABC, A\n", "FILE A.OBJ\n",
       "CMD.TKL(1): File NOPE.OBJ not found.\n"},
      {"libraries not found", "LINKER LINK\nFILE A\nALLOCATE NOPE.XYZ\n", "A.OBJ\nA\n\n\n",
       "CMD.TKL(3): File NOPE.LIB not found.\n"},
      {"the name ends at a blank", "LIBRARY X NOPE\n", "LIBRARY X.LIB\n", ""},
  });
}

TEST(LinkFileTest, RefusedInsideClpSequence) {
  // A refused line does not end the sequence, so G.OBJ is still entered. For LINK the pass-through
  // line gives no message, as it would have written nothing outside a sequence either.
  run_cases({
      {"OBJECT and LIBRARY commands",
       "CLP G\nFILE A\nOBJECT C:\\X\\C\nALLOCATE X\nENDCLP\n", "FILE G.OBJ\n",
       "CMD.TKL(3): OBJECT command invalid inside CLP...ENDCLP sequence.\n"
       "CMD.TKL(4): ALLOCATE command invalid inside CLP...ENDCLP sequence.\n"},
      {"a line for the script", "LINKER BLINKER\nCLP G\nFILE A\nverbose\nENDCLP\n", "FILE G.OBJ\n",
       "CMD.TKL(4): VERBOSE command invalid inside CLP...ENDCLP sequence.\n"},
      {"a line for a response file is dropped quietly", "LINKER LINK\nCLP G\nFILE A\nVERBOSE\nENDCLP\n",
       "G.OBJ\nG\n\n\n", ""},
  });
}

TEST(LinkFileTest, ObjectSearchOrder) {
  LinkRun run;
  run.os.set_env("OBJ", "E:\\OBJENV");
  run.os.add_file("D:\\O\\Y.OBJ", "");
  run.rs.diag.control_phase = true;
  // Y.OBJ exists in the OPATH directory alone, so the search has to pass through all three places:
  // the written directory, the OBJ variable, then OPATH. The written .ABC gives way to .OBJ.
  run.run("OPATH D:\\O\nOBJECT C:\\X\\Y.ABC\n");
  std::vector<std::string> object_lookups;
  for (const std::string& path : run.os.lookups)
    if (path.find("Y.") != std::string::npos) object_lookups.push_back(path);
  EXPECT_EQ(object_lookups, (std::vector<std::string>{"C:\\X\\Y.OBJ", "E:\\OBJENV\\Y.OBJ", "D:\\O\\Y.OBJ"}));
  EXPECT_EQ(run.lnk(), crlf("FILE D:\\O\\Y.OBJ\n"));
  EXPECT_EQ(run.os.console, "");
}

TEST(LinkFileTest, ObjectEntryForms) {
  struct EntryCase {
    trelk::LinkerKind kind;
    bool alt_active;
    std::string lnk;
  };
  // In the LINK form the plus and line end are written ahead of the next object, so the last line
  // stays open until the file is finished; script lines are closed at once.
  const std::vector<EntryCase> cases = {
      {trelk::LINKER_KIND_LINK, false, "OBJ\\A.OBJ+\r\nC:\\B.OBJ+\r\nOBJ\\C.OBJ"},
      {trelk::LINKER_KIND_LINK, true, "ALT\\A.OBJ+\r\nC:\\B.OBJ+\r\nALT\\C.OBJ"},
      {trelk::LINKER_KIND_PLINK86, false, "FILE OBJ\\A.OBJ\r\nFILE C:\\B.OBJ\r\nFILE OBJ\\C.OBJ\r\n"},
      {trelk::LINKER_KIND_BLINKER, true, "FILE ALT\\A.OBJ\r\nFILE C:\\B.OBJ\r\nFILE ALT\\C.OBJ\r\n"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.alt_active ? " alt" : ""));
    trelk_test::StateFixture f;
    trelk::RunState& rs = f.rs;
    f.open_link();
    rs.planner.linker_kind = c.kind;
    rs.control.objdir = "OBJ";
    rs.planner.alt_object_dir = "ALT";
    rs.planner.alt_object_dir_active = c.alt_active;
    trelk::write_object_entry(rs, "A", false, ".OBJ");
    // True marks a name that carries its own directory, so neither OBJ nor ALT is put in front.
    trelk::write_object_entry(rs, "C:\\B", true, ".OBJ");
    trelk::write_object_entry(rs, "C", false, ".OBJ");
    EXPECT_EQ(f.lnk(), c.lnk);
    EXPECT_FALSE(rs.link.first_entry);
  }
}

TEST(LinkFileTest, WholeRuns) {
  struct RunCase {
    std::string title;
    std::string tkl;  // PROJ.TKL
    std::string lnk;  // TRELKPER.LNK when the batch file runs
  };
  // MYLIB is found through the LIB variable and written with the directory where it was found.
  // What follows the blank, /NOI on LINKER and /m on LINKMAP, does not reach the LINK response
  // file.
  const std::vector<RunCase> cases = {
      {"PLINK86 script", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nFILE MAIN,UTIL\nLIBRARY MYLIB\n",
       "FILE OBJ\\MAIN.OBJ\nFILE OBJ\\UTIL.OBJ\nLIBRARY C:\\LIB\\MYLIB.LIB\n"},
      {"LINK response file", "LINKER LINK /NOI\nLINKMAP main.map /m\nFILE MAIN\nOBJECT UTIL\nSEARCH MYLIB\n",
       "MAIN.OBJ+\nUTIL.OBJ\nMAIN\nmain.map\nC:\\LIB\\MYLIB.LIB\n"},
      {"BLINKER script", "LINKER BLINKER\nOUTPUT MAIN.EXE\nFILE MAIN\nSECTION\nALLOCATE MYLIB\nBLINKER INCREMENTAL OFF\n",
       "OUTPUT MAIN.EXE\nFILE MAIN.OBJ\nSECTION\nALLOCATE C:\\LIB\\MYLIB.LIB\nBLINKER INCREMENTAL OFF\n"},
      // Without a LINKER line the kind is settled only by FILE: the lines before it write nothing.
      {"default script", "OUTPUT MAIN.EXE\nVERBOSE\nFILE MAIN\nVERBOSE\n", "FILE MAIN.OBJ\nVERBOSE\n"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.title);
    trelk_test::MemoryRun run;
    run.os.add_file("MAIN.PRG", "");
    run.os.add_file("UTIL.PRG", "");
    run.os.add_file("UTIL.OBJ", "");
    run.os.add_file("C:\\LIB\\MYLIB.LIB", "");
    run.os.set_env("LIB", "C:\\LIB");
    run.os.add_file("PROJ.TKL", crlf(c.tkl));
    run.run({"proj"});
    // lnk holds the link file as it stood when the batch file ran, so it means something only if
    // ran is set.
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.lnk, crlf(c.lnk));
  }
}

}  // namespace
