#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Single-quotes a text for the shell.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  return out + "'";
}

// A project tree in a fresh temporary folder: root/PROJ is the current
// directory of the run, root/COMMON and root/LIB sit beside it, and the drive
// X: is root. The command interpreter is a script that keeps the batch file,
// the link file and its arguments.
struct ProjectTree {
  fs::path root, proj;
  fs::file_time_type base = fs::file_time_type::clock::now() - std::chrono::hours(2);

  ProjectTree() {
    std::string pattern = (fs::temp_directory_path() / "trelk-build-XXXXXX").string();
    root = mkdtemp(pattern.data());
    proj = root / "PROJ";
    write_file(root / "record.sh",
               "#!/bin/sh\n"
               "cp TRELKPER.BAT kept.bat\n"
               "cp TRELKPER.LNK kept.lnk\n"
               "echo \"$@\" > kept.args\n");
    fs::permissions(root / "record.sh", fs::perms::owner_all);
  }
  ~ProjectTree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Writes a file whose last write lies minutes after the tree's base time.
  void file(const fs::path& relative, const std::string& bytes, int minutes) {
    write_file(root / relative, bytes);
    stamp(relative, minutes);
  }
  void stamp(const fs::path& relative, int minutes) {
    fs::last_write_time(root / relative, base + std::chrono::minutes(minutes));
  }

  // Runs "trelk TRELK" in PROJ (no argument at all would only show the usage
  // page); returns its standard output. Clears what an earlier run kept.
  std::string run() {
    for (const char* kept : {"kept.bat", "kept.lnk", "kept.args"}) fs::remove(proj / kept);
    fs::path out = root / "stdout.txt";
    std::string command = "cd " + quoted(proj.string()) + " && env -u PRG -u INCLUDE -u OBJ" +
                          " COMSPEC=" + quoted((root / "record.sh").string()) +
                          " TRELK_DRIVE_X=" + quoted(root.string()) + " LIB='X:\\LIBS' " +
                          quoted(TRELK_EXE) + " TRELK > " + quoted(out.string()) + " 2>&1";
    std::system(command.c_str());
    return read_file(out);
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

const char* const LINK_AND_REPORT =
    "Echo \b\n"
    "Echo --- Linking the object files ---\n"
    "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT\n"
    ":TRELKEND\n"
    "Echo \b\n"
    "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n"
    "Echo \b\n"
    "Echo --- Displaying compiler/linker messages ---\n"
    "Type TRELK.OUT\n"
    "Echo \b\n"
    "Echo ------------------------------------------------------------\n"
    "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n"
    ":TRELKNOOUT\n"
    "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
    "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n";

const char* const LINK_FILE =
    "FILE OBJ\\MAIN.OBJ\n"
    "FILE OBJ\\UTIL.OBJ\n"
    "FILE OBJ\\REPORT.OBJ\n"
    "FILE ..\\LIB\\EXTRA.OBJ\n"
    "LIBRARY X:\\LIBS\\MYLIB.LIB\n";

TEST(Build, CompilesWhatIsOutOfDateAndLinksEverything) {
  ProjectTree tree;
  tree.file("PROJ/TRELK.TKL", crlf(COMMAND_FILE), 0);
  // Names on disk in any letter case: DOS names match case-insensitively.
  tree.file("PROJ/main.prg", "", 0);
  tree.file("PROJ/Src/Util.prg", "", 0);
  tree.file("COMMON/REPORT.PRG", "", 0);
  tree.file("PROJ/DEFS.H", "", 0);
  tree.file("PROJ/print.ch", "", 0);
  tree.file("LIB/EXTRA.OBJ", "", 0);
  tree.file("LIBS/MYLIB.LIB", "", 0);
  fs::create_directories(tree.proj / "OBJ");

  // No objects yet: every source is compiled.
  std::string console = tree.run();
  EXPECT_EQ(console.find("TRELK.TKL("), std::string::npos) << console;
  EXPECT_EQ(console.find("Nothing needed compiling."), std::string::npos) << console;
  EXPECT_EQ(read_file(tree.proj / "kept.bat"),
            crlf(std::string("Echo off\n") + step("", "MAIN") + step("SRC\\", "UTIL") +
                 step("..\\COMMON\\", "REPORT") + "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" +
                 LINK_AND_REPORT));
  EXPECT_EQ(read_file(tree.proj / "kept.lnk"), crlf(LINK_FILE));
  EXPECT_EQ(read_file(tree.proj / "kept.args"), "/c TRELKPER\n");
  EXPECT_FALSE(fs::exists(tree.proj / "TRELKPER.BAT"));
  EXPECT_FALSE(fs::exists(tree.proj / "TRELKPER.LNK"));

  // Objects newer than every source and include file: only the link.
  for (const char* name : {"MAIN", "UTIL", "REPORT"})
    tree.file(fs::path("PROJ/OBJ") / (std::string(name) + ".OBJ"), "", 10);
  console = tree.run();
  EXPECT_NE(console.find("Nothing needed compiling.\n"), std::string::npos) << console;
  EXPECT_EQ(read_file(tree.proj / "kept.bat"), crlf(std::string("Echo off\n") + LINK_AND_REPORT));
  EXPECT_EQ(read_file(tree.proj / "kept.lnk"), crlf(LINK_FILE));

  // An include file newer than the one object whose block names it.
  tree.stamp("PROJ/print.ch", 20);
  console = tree.run();
  EXPECT_EQ(console.find("Nothing needed compiling."), std::string::npos) << console;
  EXPECT_EQ(read_file(tree.proj / "kept.bat"),
            crlf(std::string("Echo off\n") + step("..\\COMMON\\", "REPORT") +
                 "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" + LINK_AND_REPORT));
  EXPECT_EQ(read_file(tree.proj / "kept.lnk"), crlf(LINK_FILE));
}

}  // namespace
