#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/MemoryRun.h"
#include "trelk/core/QuotedPath.h"

namespace {

using trelk_test::MemoryRun;

// A Windows project whose directories hold blanks: sources in
// "C:\Shared Code\src" (also reached through PRG), objects in
// "C:\Build Out", a library in "C:\Program Files\Lib", an object file in
// "C:\Obj Dir". Every name TRELK writes from there must reach cmd.exe and
// the linker as one name.
struct BlankCase {
  std::string title;
  std::string tkl;                 // PROJ.TKL
  std::string prg;                 // the PRG variable, empty for none
  std::vector<std::string> bat;    // lines TRELKPER.BAT must hold
  std::string lnk;                 // the whole link file, "\n" line ends
};

TEST(BlankNamesTest, QuotedWhereTrelkWritesThem) {
  const std::string src = "C:\\Shared Code\\src\\";
  const std::vector<BlankCase> cases = {
      {"a source found through PRG", "LINKER LINK\nFILE MAIN\n", "C:\\Shared Code\\src",
       {"Echo --- Compiling: C:\\Shared Code\\src\\MAIN.PRG to .\\MAIN.OBJ ---",
        "Clipper \"C:\\Shared Code\\src\\MAIN\" -m >>.\\TRELK.OUT",
        "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:"},
       "MAIN.OBJ\nMAIN\n\n\n"},
      {"FPATH, OBJDIR and a file name in quotes",
       "LINKER LINK\nFPATH \"C:\\Shared Code\\src\";D:\\NONE\nOBJDIR \"C:\\Build Out\"\n"
       "FILE MAIN,\"C:\\Shared Code\\src\\UTIL\"\n",
       "",
       {"Clipper \"C:\\SHARED CODE\\SRC\\MAIN\" -m -o\"C:\\BUILD OUT\" >>.\\TRELK.OUT",
        "If ERRORLEVEL 1 Erase \"C:\\BUILD OUT\\MAIN.OBJ\" >NUL:",
        "Clipper \"C:\\SHARED CODE\\SRC\\UTIL\" -m -o\"C:\\BUILD OUT\" >>.\\TRELK.OUT"},
       "\"C:\\BUILD OUT\\MAIN.OBJ\"+\n\"C:\\BUILD OUT\\UTIL.OBJ\"\nMAIN\n\n\n"},
      {"LIBRARY, LPATH and OBJECT with blanks in a response file",
       "LINKER LINK\nLPATH \"C:\\Program Files\\Lib\"\nFILE A\nOBJECT \"C:\\Obj Dir\\EXTRA\",A2\n"
       "LIBRARY TOOLS,\"C:\\Program Files\\Lib\\MORE\"\n",
       "", {"Clipper A -m >>.\\TRELK.OUT"},
       "A.OBJ+\n\"C:\\OBJ DIR\\EXTRA.OBJ\"+\nA2.OBJ\nA\n\n"
       "\"C:\\PROGRAM FILES\\LIB\\TOOLS.LIB\"+\n\"C:\\PROGRAM FILES\\LIB\\MORE.LIB\"\n"},
      {"the same in a script", "LINKER PLINK86\nLPATH +\"C:\\Program Files\\Lib\"\nFILE A\n"
       "OBJECT \"C:\\Obj Dir\\EXTRA\"\nLIBRARY TOOLS\n",
       "", {"Clipper A -m >>.\\TRELK.OUT"},
       "FILE A.OBJ\nFILE \"C:\\OBJ DIR\\EXTRA.OBJ\"\nLIBRARY \"C:\\PROGRAM FILES\\LIB\\TOOLS.LIB\"\n"},
      {"a CLP member copied in from a directory with a blank",
       "LINKER LINK\nCLP APP\nFILE A\nFILE \"C:\\Shared Code\\src\\UTIL\"\nENDCLP\n", "",
       {"Copy \"C:\\SHARED CODE\\SRC\\UTIL.PRG\" .\\UTIL.PRG >NUL:", "Clipper @APP >>.\\TRELK.OUT"},
       "APP.OBJ\nAPP\n\n\n"},
  };
  for (const BlankCase& c : cases) {
    SCOPED_TRACE(c.title);
    MemoryRun run;
    run.os.add_file("A.PRG", "");
    run.os.add_file(src + "MAIN.PRG", "");
    run.os.add_file(src + "UTIL.PRG", "");
    run.os.add_file("A2.OBJ", "");
    run.os.add_file("C:\\Obj Dir\\EXTRA.OBJ", "");
    run.os.add_file("C:\\Program Files\\Lib\\TOOLS.LIB", "");
    run.os.add_file("C:\\Program Files\\Lib\\MORE.LIB", "");
    if (!c.prg.empty()) run.os.set_env("PRG", c.prg);
    run.os.add_file("PROJ.TKL", MemoryRun::crlf(c.tkl));
    run.run({"proj"});
    ASSERT_TRUE(run.ran) << run.os.console;
    for (const std::string& line : c.bat)
      EXPECT_NE(run.bat.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << run.bat;
    EXPECT_EQ(run.lnk, MemoryRun::crlf(c.lnk));
  }
}

// The macros that give a path quote it on a DOS line, unless the rule
// already has it inside quotes of its own.
TEST(BlankNamesTest, PathMacrosOnDosLines) {
  struct MacroCase {
    std::string rule;  // the DOS line of the EXT .C rule
    std::string line;  // what the batch file holds for MAIN.C
  };
  const std::vector<MacroCase> cases = {
      {"cc -c $F$ -o $DO\\$$FN$.obj", "cc -c \"C:\\SHARED CODE\\MAIN.C\" -o \"C:\\BUILD OUT\\\\\"MAIN.obj"},
      {"cc -c \"$F$\" -o \"$DO$\\$FN$.obj\"", "cc -c \"C:\\SHARED CODE\\MAIN.C\" -o \"C:\\BUILD OUT\\MAIN.obj\""},
      {"cc $FPN$.c$CO$", "cc \"C:\\SHARED CODE\\MAIN\".c -o\"C:\\BUILD OUT\""},
      // Names without blanks stay as they were.
      {"cc $FN$$FE$ $DL$", "cc MAIN.C LIB"},
  };
  for (const MacroCase& c : cases) {
    SCOPED_TRACE(c.rule);
    MemoryRun run;
    run.os.add_file("C:\\Shared Code\\MAIN.C", "");
    run.os.add_file("PROJ.TKL", MemoryRun::crlf("LINKER LINK\nOBJDIR \"C:\\Build Out\"\nLDIR LIB\n"
                                                "EXT .C\nDOS " + c.rule + "\nENDEXT\n"
                                                "FILE \"C:\\Shared Code\\MAIN.C\"\n"));
    run.run({"proj", "/1-"});
    ASSERT_TRUE(run.ran) << run.os.console;
    EXPECT_NE(run.bat.find("\r\n" + c.line + "\r\n"), std::string::npos) << run.bat;
  }
}

TEST(BlankNamesTest, QuoteIfBlank) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\SRC\\MAIN", "C:\\SRC\\MAIN"},
      {"C:\\My Code\\MAIN", "\"C:\\My Code\\MAIN\""},
      // A backslash in front of the closing quote would escape it for the C runtime.
      {"C:\\My Code\\", "\"C:\\My Code\\\\\""},
      {"", ""},
  };
  for (const auto& [path, written] : cases) EXPECT_EQ(trelk::quote_if_blank(path), written) << path;
}

}  // namespace
