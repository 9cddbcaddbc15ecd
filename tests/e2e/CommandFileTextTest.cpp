// Command files as editors save them: a last line without line end, a UTF-8
// byte-order mark in front of the first line. Both programs read every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;

const std::string BOM = "\xEF\xBB\xBF";

TEST(CommandFileText, TrelkReadsTheUnendedLastLineAndSkipsAByteOrderMark) {
  struct Case {
    const char* label;
    std::string bytes;     // PROJ.TKL as stored
    const char* file;      // the kept file to look into
    const char* expected;  // a line it must hold
  };
  const std::vector<Case> cases = {
      {"unended last line", "FILE MAIN\r\nLIBRARY STRX", "TRELKPER.LNK", "LIBRARY STRX.LIB\r\n"},
      {"unended last line after a block", "{FILE MAIN\r\nDOS echo built\r\n}\r\nOBJECT EXTRA", "TRELKPER.LNK",
       "FILE EXTRA.OBJ\r\n"},
      {"mark before a control command", BOM + "OBJDIR OBJ\r\nFILE MAIN\r\n", "TRELKPER.BAT",
       "Clipper MAIN -m -oOBJ >>.\\TRELK.OUT\r\n"},
      {"mark before a command with a macro", BOM + "LINKER LNK @$F$\r\nFILE MAIN\r\n", "TRELKPER.BAT",
       "LNK @TRELKPER.LNK >>.\\TRELK.OUT\r\n"},
      {"mark and an unended last line", BOM + "FILE MAIN\r\nLIBRARY STRX", "TRELKPER.LNK", "LIBRARY STRX.LIB\r\n"},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("PROJ.TKL", c.bytes);
    s.write("MAIN.PRG", "");
    s.write("EXTRA.OBJ", "");
    s.write("STRX.LIB", "");
    s.write("OBJ/.keep", "");
    s.env["TRELK_LINK_WRITES"] = "MAIN.EXE";
    const auto r = s.run({"proj"});
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("PROJ.TKL("), std::string::npos) << c.label << "\n" << r.out;
    const std::string kept = s.kept(c.file).value_or("(not kept)");
    EXPECT_NE(kept.find(c.expected), std::string::npos) << c.label << "\n" << kept;
  }
}

TEST(CommandFileText, TrelkconConvertsTheUnendedLastLineAndDropsAByteOrderMark) {
  struct Case {
    const char* label;
    std::string bytes;
    const char* converted;
  };
  const std::vector<Case> cases = {
      {"unended last line", "FILE a\r\nLIB strx", "FILE a\r\nLIBRARY strx\r\n"},
      {"mark before the first line", BOM + "MAP = app.map\r\nFILE a\r\n", "LINKMAP app.map\r\nFILE a\r\n"},
      {"mark and nothing else", BOM, ""},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("OLD.LNK", c.bytes);
    const auto r = s.run_converter({"old.lnk"});
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
    EXPECT_EQ(s.read("OLD.TKL").value_or("(none)"), c.converted) << c.label;
  }
}

}  // namespace
