// A project whose sources, objects and library sit in directories with
// blanks, built by the built trelk through its own command interpreter: every
// such path must reach the compiler and the linker as one name.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;

// "Clipper PATH -m [-oDIR]" copies PATH.PRG to DIR/NAME.OBJ.
const char* const FAKE_CLIPPER =
    "#!/bin/sh\n"
    "src=\"$1\"; shift; out=.\n"
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
    "[ -f \"$src.PRG\" ] || { echo \"no $src.PRG\"; exit 1; }\n"
    "cp \"$src.PRG\" \"$out/${src##*/}.OBJ\" && echo \"compiled ${src##*/}\"\n";

// "LINK @TRELKPER.LNK": every quoted name of the response file (X: mapped to
// TRELK_DRIVE_X) must be an existing file; the response file is kept.
const char* const FAKE_LINK =
    "#!/bin/sh\n"
    "tr -d '\\r' < \"${1#@}\" > LINKED.TXT\n"
    "grep '\"' LINKED.TXT | sed 's/^\"\\(.*\\)\"+\\{0,1\\}$/\\1/' > NAMES.TXT\n"
    "while IFS= read -r n; do\n"
    "  p=$(printf '%s' \"$n\" | sed \"s#^X:#$TRELK_DRIVE_X#\" | tr '\\\\' '/')\n"
    "  [ -f \"$p\" ] || { echo \"missing $p\"; exit 1; }\n"
    "done < NAMES.TXT\n"
    "echo linked\n";

TEST(BlankPathsRun, SourcesObjectsAndLibrariesInDirectoriesWithBlanks) {
  Scratch p;
  p.write("bin/Clipper", FAKE_CLIPPER);
  p.write("bin/LINK", FAKE_LINK);
  trelk_e2e::fs::permissions(p.work / "bin/Clipper", trelk_e2e::fs::perms::owner_all);
  trelk_e2e::fs::permissions(p.work / "bin/LINK", trelk_e2e::fs::perms::owner_all);
  p.env.erase("COMSPEC");
  p.env["PATH"] = (p.work / "bin").string() + ":/usr/bin:/bin";
  p.env["TRELK_DRIVE_X"] = p.root.string();
  // A source found through PRG, a host path with a blank.
  p.env["PRG"] = (p.root / "Shared Code/src").string();
  p.write_text("PROJ.TKL",
               "LINKER LINK\nOBJDIR \"BUILD OUT\"\nLPATH \"X:\\LIB DIR\"\n"
               "FILE MAIN,\"X:\\MORE CODE\\UTIL\"\nLIBRARY TOOLS\n");
  trelk_e2e::fs::create_directories(p.root / "Shared Code/src");
  trelk_e2e::fs::create_directories(p.root / "MORE CODE");
  trelk_e2e::fs::create_directories(p.root / "LIB DIR");
  trelk_e2e::fs::create_directories(p.work / "BUILD OUT");
  std::ofstream(p.root / "Shared Code/src/MAIN.PRG") << "main\n";
  std::ofstream(p.root / "MORE CODE/UTIL.PRG") << "util\n";
  std::ofstream(p.root / "LIB DIR/TOOLS.LIB") << "lib\n";

  auto r = p.run({"proj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err << p.read("TRELK.OUT").value_or("");
  EXPECT_EQ(p.read("TRELK.OUT"), "compiled MAIN\ncompiled UTIL\nlinked\n");
  EXPECT_EQ(p.read("BUILD OUT/MAIN.OBJ"), "main\n");
  EXPECT_EQ(p.read("BUILD OUT/UTIL.OBJ"), "util\n");
  EXPECT_EQ(p.read("NAMES.TXT"), "BUILD OUT\\MAIN.OBJ\nBUILD OUT\\UTIL.OBJ\nX:\\LIB DIR\\TOOLS.LIB\n");

  // The second run finds both objects up to date through the same names.
  r = p.run({"proj"});
  EXPECT_NE(r.out.find("Nothing needed compiling."), std::string::npos) << r.out;
  EXPECT_EQ(p.read("TRELK.OUT"), "linked\n");
}

// A command file saved as UTF-8 with a byte-order mark or as UTF-16 (as
// Windows editors save them) is read as its text: the same build as the DOS
// text, names with letters beyond ASCII included.
TEST(BlankPathsRun, CommandFilesWithAByteOrderMark) {
  const std::string text = "LINKER LINK\r\nOBJDIR OBJ\r\nFILE M\u00dcLL\r\n";  // UTF-8 in this source
  auto utf16 = [&](bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    // Only ASCII and U+00DC occur in the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned unit = static_cast<unsigned char>(text[i]);
      if (unit == 0xC3) unit = 0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F);
      char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
      out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  const std::pair<const char*, std::string> files[] = {
      {"UTF-8", "\xEF\xBB\xBF" + text}, {"UTF-16 LE", utf16(true)}, {"UTF-16 BE", utf16(false)}};
  for (const auto& [title, bytes] : files) {
    SCOPED_TRACE(title);
    Scratch p;
    p.write("bin/Clipper", FAKE_CLIPPER);
    p.write("bin/LINK", FAKE_LINK);
    trelk_e2e::fs::permissions(p.work / "bin/Clipper", trelk_e2e::fs::perms::owner_all);
    trelk_e2e::fs::permissions(p.work / "bin/LINK", trelk_e2e::fs::perms::owner_all);
    p.env.erase("COMSPEC");
    p.env["PATH"] = (p.work / "bin").string() + ":/usr/bin:/bin";
    trelk_e2e::fs::create_directories(p.work / "OBJ");
    p.write("PROJ.TKL", bytes);
    p.write("M\u00dcLL.PRG", "m\n");
    auto r = p.run({"proj"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(p.read("OBJ/M\u00dcLL.OBJ"), "m\n") << r.out;
  }
}

}  // namespace
