// Warnings about a command file TRELK reads otherwise than its writer meant:
// on standard error, the console and the build as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;

// The run with the command file, and the same run with the line fixed: the
// warning must be the only difference.
TEST(Warnings, MisreadLinesAreSaidAndChangeNothing) {
  struct Case {
    const char* label;
    const char* command_file;
    const char* warning;  // all of standard error, without the "[TRELK] Warning: PROJ.TKL" head
    const char* program = "A.EXE";  // what the link makes
  };
  const std::vector<Case> cases = {
      {"tab after a control word", "OBJDIR\tOBJ\nFILE A\n",
       "(1): a tab after OBJDIR: only a blank ends a command word, so this is no OBJDIR line; the line is dropped.\n"},
      {"tab after a library word, script linker", "LINKER PLINK86 @$F$\nFILE A\nLIBRARY\tLIB\n",
       "(3): a tab after LIBRARY: only a blank ends a command word, so this is no LIBRARY line; "
       "the line is passed to the linker.\n"},
      {"tab before a command word", "FILE A\n\tFILE B\n",
       "(2): a tab before FILE: only a blank ends a command word, so this is no FILE line; "
       "the line is passed to the linker.\n"},
      {"near miss for the linker", "FILE A\nFILES B\n",
       "(2): unknown command FILES: did you mean FILE? The line is passed to the linker.\n"},
      {"near miss dropped before the first source", "OBJDR OBJ\nFILE A\n",
       "(1): unknown command OBJDR: did you mean OBJDIR? The line is dropped.\n"},
      {"near miss dropped by a response-file linker", "LINKER LINK\nFILE A\nLIBRAY X\n",
       "(3): unknown command LIBRAY: did you mean LIBRARY? The line is dropped.\n"},
      {"batch file without CALL", "{FILE A\nDOS prep.bat A\n}\n",
       "(2): prep.bat is started without CALL: the batch file goes on in it and never comes back, "
       "so nothing after this line runs; write CALL prep.bat.\n"},
      {"batch file line of an EXT rule, two sources", "FEXT .C\nEXT .C\nDOS MAKEOBJ.BAT $F$\nENDEXT\nFILE A,B\n",
       "(3): MAKEOBJ.BAT is started without CALL: the batch file goes on in it and never comes back, "
       "so nothing after this line runs; write CALL MAKEOBJ.BAT.\n"},
      // No warning: what is meant is read so.
      {"CALL", "{FILE A\nDOS call prep.bat A\n}\n", ""},
      {"a BLINKER line", "LINKER BLINKER\nFILE A\nBLINKER INCREMENTAL OFF\n", ""},
      {"linker words", "FILE A\nVERBOSE\nMAP A.MAP\nOUTPUT X\n", "", "X.EXE"},
      {"a tab within the arguments", "FILE A\nOUTPUT X\tY\n", "", "X\tY.EXE"},
      {"a tab in a linker word", "FILE A\nVER\tBOSE\n", ""},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write_text("PROJ.TKL", c.command_file);
    for (const char* name : {"A.PRG", "B.PRG", "A.C", "B.C", "X.LIB"}) s.write(name, "");
    s.write("OBJ/.keep", "");
    s.env["TRELK_LINK_WRITES"] = c.program;
    const auto r = s.run({"proj"});
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
    const std::string expected = *c.warning ? std::string("[TRELK] Warning: PROJ.TKL") + c.warning : "";
    EXPECT_EQ(r.err, expected) << c.label;
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << c.label << "\n" << r.out;
  }
}

// Two host files whose names differ only in letter case: DOS sees one, and
// TRELK says which one it took (the same one every run).
TEST(Warnings, CaseTwinsAreSaid) {
  Scratch s;
  s.write_text("PROJ.TKL", "FPATH SRC\nFILE A,B\nFILE C\n");
  for (const char* name : {"A.PRG", "a.prg", "SRC/b.prg", "SRC/B.PRG", "C.PRG"}) s.write(name, "");
  s.env["TRELK_LINK_WRITES"] = "A.EXE";
  const auto r = s.run({"proj"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err,
            "[TRELK] Warning: PROJ.TKL(2): two files here are named A.PRG but for letter case; TRELK took A.PRG.\n"
            "[TRELK] Warning: PROJ.TKL(2): two files here are named SRC\\B.PRG but for letter case; TRELK took B.PRG.\n");
}

}  // namespace
