// Windows programs met by the built-in interpreter on Linux: never handed to
// DOSBox, run through Wine when it is on PATH (a stand-in wine that shows what
// it was given, and the real one on a program cross-compiled here), refused
// with a message when it is not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/HostPaths.h"
#include "platform/posix/WineLauncher.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

// The smallest file that carries a Windows header: "MZ", the offset of the
// new header at 0x3C, and "PE\0\0" there. Wine could not run it; it is told
// apart all the same.
std::string pe_header_only() {
  std::string bytes = "MZ" + std::string(0x3A, '\0');
  bytes += std::string("\x40\x00\x00\x00", 4);
  bytes += std::string("PE\0\0", 4) + std::string(20, '\0');
  return bytes;
}

// An .EXE whose new-header offset leads past its end: a DOS program.
std::string mz_offset_past_end() {
  std::string bytes = "MZ" + std::string(0x3A, '\0');
  bytes += std::string("\x00\x10\x00\x00", 4);
  return bytes;
}

using testsupport::dos_text;

// A host program of that name in a PATH value.
bool on_path(const std::string& path, const std::string& name) {
  std::string rest = path;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class WindowsPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    const char* path = std::getenv("PATH");
    host_path = path != nullptr ? path : "";
    std::filesystem::create_directories(dir.at("bin"));
    env.set("PATH", dir.at("bin"));  // no wine, no dosbox
    env.set("WINEDEBUG", std::nullopt);
    env.set("TRELK_DRIVE_C", std::nullopt);
  }

  void make_script(const std::string& relative, const std::string& script) {
    write_file(dir.at(relative), script);
    ASSERT_EQ(::chmod(dir.at(relative).c_str(), 0755), 0);
  }

  // Runs the batch file T.BAT holding the text with standard output
  // captured in console; the exit status.
  int run(const std::string& batch_text) {
    write_file(dir.at("T.BAT"), dos_text(batch_text));
    std::string capture = dir.path() + ".console";
    int status;
    {
      testsupport::StdoutToFile to_file(capture);
      platform::HostPaths paths;
      status = platform::run_builtin_interpreter(paths, "T");
    }
    console = read_file(capture).value_or("");
    std::remove(capture.c_str());
    return status;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  std::string host_path;  // this process's own PATH
  std::string console;
};

struct ClassCase {
  const char* file;
  std::string bytes;
  std::string message;  // what the console gets
};

// Either refusal goes to the console, not into the line's redirection.
TEST_F(WindowsPrograms, WithoutWineAWindowsProgramIsRefusedAndNoDosProgramIsTakenForOne) {
  // Both messages tell a program the system has (but PATH, here, does not
  // name) from none.
  std::string wine;
  for (const char* place : {"/usr/bin/wine", "/usr/local/bin/wine", "/opt/wine-stable/bin/wine",
                            "/opt/wine-devel/bin/wine", "/opt/wine-staging/bin/wine"})
    if (wine.empty() && ::access(place, X_OK) == 0) wine = place;
  const std::string no_wine =
      " is a Windows program: running it needs Wine, " +
      (wine.empty() ? std::string("which is not installed (Debian and Ubuntu: sudo apt-get install wine)")
                    : "which is installed as " + wine + " but not found on PATH");
  // The DOSBox message tells a DOSBox the system has (but PATH, here, does
  // not name) from none.
  std::string installed;
  for (const char* place : {"/usr/bin/dosbox", "/usr/games/dosbox", "/usr/local/bin/dosbox", "/snap/bin/dosbox"})
    if (installed.empty() && ::access(place, X_OK) == 0) installed = place;
  const std::string no_dosbox =
      " is a DOS program: running it needs DOSBox, " +
      (installed.empty() ? std::string("which is not installed (Debian and Ubuntu: sudo apt-get install dosbox)")
                         : "which is installed as " + installed + " but not found on PATH");
  std::string cut_short = pe_header_only().substr(0, 0x42);  // "PE" without its two NUL bytes
  const ClassCase cases[] = {
      {"Win.exe", pe_header_only(), "WIN.EXE" + no_wine},
      {"WINCOM.COM", pe_header_only(), "WINCOM.COM" + no_wine},
      {"DOSPROG.EXE", mz_offset_past_end(), "DOSPROG.EXE" + no_dosbox},
      {"CUT.EXE", cut_short, "CUT.EXE" + no_dosbox},
  };
  for (const ClassCase& c : cases) {
    write_file(dir.at(c.file), c.bytes);
    std::string word = std::string(c.file).substr(0, std::string(c.file).find('.'));
    std::remove(dir.at("OUT.TXT").c_str());
    int status = run("@Echo off\n" + word + " a b >>OUT.TXT\nIf ERRORLEVEL 255 Echo failed\n");
    EXPECT_EQ(read_file(dir.at("OUT.TXT")), "") << c.file;
    EXPECT_EQ(console, c.message + "\nfailed\n") << c.file;
    EXPECT_EQ(status, 255) << c.file;
    std::remove(dir.at(c.file).c_str());
  }
}

// Whichever of the two this machine shows above, the other is the same launcher's.
TEST(WineRefusal, SaysWhatToInstallOrWhereTheSystemsWineIs) {
  using platform::batch::WineLauncher;
  EXPECT_EQ(WineLauncher("CL.EXE", std::nullopt, std::nullopt).refusal(),
            "CL.EXE is a Windows program: running it needs Wine, which is not installed "
            "(Debian and Ubuntu: sudo apt-get install wine)");
  EXPECT_EQ(WineLauncher("CL.EXE", std::nullopt, "/opt/wine-stable/bin/wine").refusal(),
            "CL.EXE is a Windows program: running it needs Wine, which is installed as /opt/wine-stable/bin/wine "
            "but not found on PATH");
  EXPECT_EQ(WineLauncher("CL.EXE", "/usr/bin/wine", std::nullopt).refusal(), "");
}

// A stand-in wine shows its arguments, the WINEDEBUG it got and its input,
// writes to standard error, and leaves exit code 7.
TEST_F(WindowsPrograms, WineGetsTheProgramItsWindowsArgumentsAndTheLinesStreams) {
  make_script("bin/wine",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho\necho \"WINEDEBUG=$WINEDEBUG\"\n"
              "echo 'on stderr' >&2\nread line; echo \"in:$line\"\nexit 7\n");
  write_file(dir.at("WIN.EXE"), pe_header_only());
  write_file(dir.at("Main.c"), "");
  write_file(dir.at("IN.TXT"), "typed\n");
  std::filesystem::create_directories(dir.at("obj"));
  env.set("TRELK_DRIVE_C", dir.path());
  int status = run(
      "@Echo off\nWin MAIN.C OBJ\\NEW.OBJ /c -oX\\Y.OBJ C:\\MAIN.C @R.LNK >OUT.TXT <IN.TXT\n"
      "If ERRORLEVEL 7 Echo seven\nSet WINEDEBUG=warn+all\nWIN >>OUT.TXT <IN.TXT\n");
  std::string z_dir = "Z:" + dir.path();
  for (char& ch : z_dir)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(read_file(dir.at("OUT.TXT")),
            "[" + dir.path() + "/WIN.EXE][Main.c][obj\\NEW.OBJ][/c][-oX\\Y.OBJ][" + z_dir +
                "\\Main.c][@R.LNK]\nWINEDEBUG=-all\nin:typed\n"
                "[" + dir.path() + "/WIN.EXE]\nWINEDEBUG=warn+all\nin:typed\n");
  EXPECT_EQ(console, "seven\n");
  EXPECT_EQ(status, 7);
}

// The real Wine on a console program cross-compiled here: its output goes to
// the line's redirection, its standard error does not, and its exit code is
// the ERRORLEVEL.
TEST_F(WindowsPrograms, RealWineRunsAWindowsProgramAsAHostProgram) {
  if (!on_path(host_path, "wine") || !on_path(host_path, "x86_64-w64-mingw32-gcc"))
    GTEST_SKIP() << "wine or the mingw-w64 compiler is missing";
  // A Wine prefix of the test's own, made fresh and removed with its wineserver.
  std::string prefix = dir.path() + ".wine";
  env.set("WINEPREFIX", prefix);
  env.set("WINEDLLOVERRIDES", "mscoree,mshtml=");
  write_file(dir.at("prog.c"),
             "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
             "int main(int argc, char** argv) {\n"
             "  char line[100];\n"
             "  for (int i = 1; i < argc; ++i) printf(\"[%s]\", argv[i]);\n"
             "  printf(\"\\n\");\n"
             "  fprintf(stderr, \"on stderr\\n\");\n"
             "  if (argc > 2 && strcmp(argv[2], \"read\") == 0 && fgets(line, sizeof line, stdin)) printf(\"read:%s\", line);\n"
             "  return atoi(argv[1]);\n}\n");
  std::string compile = "PATH='" + host_path + "' x86_64-w64-mingw32-gcc -O1 -s -o '" + dir.at("WPROG.EXE") + "' '" + dir.at("prog.c") + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  write_file(dir.at("Main.c"), "");
  write_file(dir.at("IN.TXT"), "hello\r\n");
  env.set("PATH", dir.at("bin") + ":" + host_path);
  int status = run("@Echo off\nWPROG 3 read MAIN.C >>OUT.TXT <IN.TXT\nIf ERRORLEVEL 3 Echo three\n"
                   "WPROG 0 quiet >NUL\nWPROG 255\n");
  std::system(("WINEPREFIX='" + prefix + "' wineserver -k >/dev/null 2>&1").c_str());
  std::error_code ec;
  std::filesystem::remove_all(prefix, ec);
  EXPECT_EQ(read_file(dir.at("OUT.TXT")), "[3][read][Main.c]\r\nread:hello\r\n");
  EXPECT_EQ(console, "three\n[255]\r\n");
  EXPECT_EQ(status, 255);
}

}  // namespace
