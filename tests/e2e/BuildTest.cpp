#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/E2eHarness.h"
#include "tests/support/ExpectedBatch.h"

namespace {

namespace fs = std::filesystem;

using trelk_e2e::crlf;

// A project tree in a scratch directory: work is the project, the current
// directory of the run; ../COMMON, ../LIB and ../LIBS sit beside it, and the
// drive X: is the scratch root. The stand-in interpreter keeps the batch
// file, the link file and its arguments.
struct ProjectTree {
  trelk_e2e::Scratch s;

  ProjectTree() {
    s.env["TRELK_DRIVE_X"] = s.root.string();
    s.env["LIB"] = "X:\\LIBS";
  }

  // Writes a file (path from the project) whose last write lies minutes after
  // the tree's base time, two hours ago.
  void file(const std::string& relative, const std::string& bytes, int minutes) {
    s.write(relative, bytes);
    stamp(relative, minutes);
  }
  // Moves a file's last write to minutes after the base time.
  void stamp(const std::string& relative, int minutes) { s.set_age(relative, 120 - minutes); }

  // Runs "trelk TRELK" in the project (no argument at all would only show the
  // usage page); returns what it printed. Forgets what an earlier run kept.
  std::string run() {
    s.clear_kept();
    const trelk_e2e::RunResult r = s.run({"TRELK"});
    return r.out + r.err;
  }
};

const char* const COMMAND_FILE =
    "LINKER PLINK86 @$F$\n"
    "OBJDIR OBJ\n"
    "FPATH SRC;..\\COMMON\n"
    "FILE MAIN,UTIL\n"
    "{FILE REPORT\n"
    "INC DEFS,PRINT.CH\n"
    "}\n"
    "OBJECT ..\\LIB\\EXTRA\n"
    "LIBRARY MYLIB\n";

// The built-in Clipper step of one source compiled into OBJ.
std::string step(const std::string& dir, const std::string& name) {
  return "Echo \b\n"
         "Echo --- Compiling: " + dir + name + ".PRG to OBJ\\" + name + ".OBJ ---\n"
         "Clipper " + dir + name + " -m -oOBJ >>.\\TRELK.OUT\n"
         "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
         "If ERRORLEVEL 1 Erase OBJ\\" + name + ".OBJ >NUL:\n";
}

const std::string LINK_AND_REPORT = trelk_test::trailer(false);

const char* const LINK_FILE =
    "FILE OBJ\\MAIN.OBJ\n"
    "FILE OBJ\\UTIL.OBJ\n"
    "FILE OBJ\\REPORT.OBJ\n"
    "FILE ..\\LIB\\EXTRA.OBJ\n"
    "LIBRARY X:\\LIBS\\MYLIB.LIB\n";

TEST(Build, CompilesWhatIsOutOfDateAndLinksEverything) {
  ProjectTree tree;
  tree.file("TRELK.TKL", crlf(COMMAND_FILE), 0);
  // Names on disk in any letter case: DOS names match case-insensitively.
  tree.file("main.prg", "", 0);
  tree.file("Src/Util.prg", "", 0);
  tree.file("../COMMON/REPORT.PRG", "", 0);
  tree.file("DEFS.H", "", 0);
  tree.file("print.ch", "", 0);
  tree.file("../LIB/EXTRA.OBJ", "", 0);
  tree.file("../LIBS/MYLIB.LIB", "", 0);
  fs::create_directories(tree.s.work / "OBJ");

  // No objects yet: every source is compiled.
  std::string console = tree.run();
  EXPECT_EQ(console.find("TRELK.TKL("), std::string::npos) << console;
  EXPECT_EQ(console.find("Nothing needed compiling."), std::string::npos) << console;
  EXPECT_EQ(tree.s.kept("TRELKPER.BAT"),
            crlf(std::string("Echo off\n") + step("", "MAIN") + step("SRC\\", "UTIL") +
                 step("..\\COMMON\\", "REPORT") + "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" +
                 LINK_AND_REPORT));
  EXPECT_EQ(tree.s.kept("TRELKPER.LNK"), crlf(LINK_FILE));
  EXPECT_EQ(tree.s.kept("args"), "/c TRELKPER\n");
  EXPECT_FALSE(tree.s.exists("TRELKPER.BAT"));
  EXPECT_FALSE(tree.s.exists("TRELKPER.LNK"));

  // Objects newer than every source and include file: only the link.
  for (const char* name : {"MAIN", "UTIL", "REPORT"})
    tree.file("OBJ/" + std::string(name) + ".OBJ", "", 10);
  console = tree.run();
  EXPECT_NE(console.find("Nothing needed compiling.\n"), std::string::npos) << console;
  EXPECT_EQ(tree.s.kept("TRELKPER.BAT"), crlf(std::string("Echo off\n") + LINK_AND_REPORT));
  EXPECT_EQ(tree.s.kept("TRELKPER.LNK"), crlf(LINK_FILE));

  // An include file newer than the one object whose block names it.
  tree.stamp("print.ch", 20);
  console = tree.run();
  EXPECT_EQ(console.find("Nothing needed compiling."), std::string::npos) << console;
  EXPECT_EQ(tree.s.kept("TRELKPER.BAT"),
            crlf(std::string("Echo off\n") + step("..\\COMMON\\", "REPORT") +
                 "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" + LINK_AND_REPORT));
  EXPECT_EQ(tree.s.kept("TRELKPER.LNK"), crlf(LINK_FILE));
}

}  // namespace
