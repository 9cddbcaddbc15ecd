// The built-in command interpreter on Windows: file commands on Win32, and
// Windows programs started with the line's redirections and its ERRORLEVEL.
// The programs are cmd.exe and find.exe, which every Windows has on PATH.
#include "platform/batch/BatchInterpreter.h"

#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/FileStamp.h"
#include "platform/host/HostPaths.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::files_below;
using testsupport::read_file;
using testsupport::write_file;
using Files = std::map<std::string, std::string>;

using testsupport::dos_text;

class WindowsBatchInterpreter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }

  void make_files(const Files& files) {
    for (const auto& [name, bytes] : files) {
      if (!name.empty() && name.back() == '\\')
        std::filesystem::create_directories(dir.at(name));
      else
        write_file(dir.at(name), bytes);
    }
  }

  // Every file and directory left but the batch file under test.
  Files files_left() const {
    Files out = files_below(dir.path());
    out.erase("T.BAT");
    return out;
  }

  // Runs "T" (the batch file T.BAT holding the text) with standard output
  // captured in a file (programs started write there too); the exit status.
  int run(const std::string& batch_text, const platform::CompileSteps& steps = {}) {
    write_file(dir.at("T.BAT"), dos_text(batch_text));
    std::string capture = dir.path() + ".console";
    std::fflush(stdout);
    int saved = ::_dup(1);
    // Text mode, as the C runtime opens standard output: its '\n' goes out as CR LF.
    std::FILE* f = std::fopen(capture.c_str(), "w");
    ::_dup2(::_fileno(f), 1);  // the C runtime moves the Win32 standard handle along
    int status;
    {
      platform::HostPaths paths;
      status = platform::run_builtin_interpreter(paths, "T", steps);
    }
    std::fflush(stdout);
    ::_dup2(saved, 1);
    ::_close(saved);
    std::fclose(f);
    console = read_file(capture).value_or("");
    std::remove(capture.c_str());
    return status;
  }

  testsupport::TempDir dir;
  std::string console;
};

struct BatchCase {
  const char* name;
  Files before;
  std::string batch;
  std::string console;  // the console's line ends are CR LF
  int status;
  Files after;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

const BatchCase CASES[] = {
    {"ProgramsSetErrorlevelAndInternalCommandsKeepIt", {{"A.TXT", "a\r\n"}},
     "@Echo off\ncmd /c exit 3\nCopy A.TXT B.TXT >NUL:\nErase B.TXT\nType A.TXT >NUL:\nSet X=1\n"
     "If ERRORLEVEL 3 Echo kept\nIf ERRORLEVEL 4 Echo no\n",
     "kept\r\n", 3, {{"A.TXT", "a\r\n"}}},
    {"ExitCodesBeyondAByteCountAsFailure", {}, "@Echo off\ncmd /c exit 256\n", "", 255, {}},
    {"ProgramOutputAppendsInOrder", {},
     "@Echo off\ncmd /c echo one>>OUT.TXT\ncmd /c echo two >>OUT.TXT\nEcho three>>OUT.TXT\n", "", 0,
     {{"OUT.TXT", "one\r\ntwo\r\nthree\r\n"}}},
    {"ProgramInputFromAFileAndOutputToNul", {{"IN.TXT", "b\r\na\r\nab\r\n"}},
     "@Echo off\nfind \"a\" <IN.TXT >FOUND.TXT\nfind \"b\" <IN.TXT >NUL\n", "", 0,
     {{"IN.TXT", "b\r\na\r\nab\r\n"}, {"FOUND.TXT", "a\r\nab\r\n"}}},
    {"ProgramOutputOnTheConsole", {}, "@Echo off\ncmd /c echo shown\nEcho also\n", "shown\r\nalso\r\n", 0, {}},
    {"MissingAndNonWindowsProgramsFail", {{"tool", "#!/bin/sh\n"}},
     "@Echo off\nnosuch\nIf ERRORLEVEL 255 Echo missing\n.\\tool\n",
     "Bad command or file name\r\nmissing\r\nBad command or file name\r\n", 255, {{"tool", "#!/bin/sh\n"}}},
    {"DosProgramsAreRefused", {{"DOSPROG.COM", "\xb4\x4c\xcd\x21"}, {"MZONLY.EXE", std::string("MZ") + std::string(80, '\0')}},
     "@Echo off\nDOSPROG\nIf ERRORLEVEL 255 Echo refused\nMZONLY\n",
     "Bad command or file name\r\nrefused\r\nBad command or file name\r\n", 255,
     {{"DOSPROG.COM", "\xb4\x4c\xcd\x21"}, {"MZONLY.EXE", std::string("MZ") + std::string(80, '\0')}}},
    // Windows would open these devices itself: CON shows, NUL reads as empty,
    // and a port or printer is refused before the host is asked.
    {"DeviceNamesActAsDevices", {{"A.TXT", "one\r\n\x1ajunk"}},
     "@Echo off\nCopy A.TXT CON >NUL\nType NUL\nEcho p >PRN\nIf ERRORLEVEL 255 Echo failed\nEcho l > lpt1.txt\n"
     "Copy A.TXT COM3:\nType aux\n",
     "one\r\nDevice not available - PRN\r\nfailed\r\nDevice not available - LPT1\r\n"
     "Device not available - COM3\r\n        0 file(s) copied\r\nDevice not available - AUX\r\n",
     255, {{"A.TXT", "one\r\n\x1ajunk"}}},
    {"RenameNeverReplacesAndKeepsTheDirectory", {{"sub\\a.c", "x"}, {"sub\\b.c", "y"}},
     "@Echo off\nRen SUB\\A.C B.C\nRen SUB\\A.C A.BAK\nRen sub\\none.c x.c\n",
     "Duplicate file name or file not found\r\nDuplicate file name or file not found\r\n", 0,
     {{"sub\\", ""}, {"sub\\A.BAK", "x"}, {"sub\\b.c", "y"}}},
    {"CopyAndEraseByPattern", {{"A.OBJ", "a"}, {"B.OBJ", "b"}, {"AB.OBJ", "ab"}, {"d\\", ""}},
     "@Echo off\nCopy ?.OBJ D >NUL\nCopy A.OBJ+B.OBJ D\\BOTH.OBJ >NUL\nDel ?.OBJ\nDel NONE.X\n",
     "File not found\r\n", 0,
     {{"AB.OBJ", "ab"}, {"d\\", ""}, {"d\\A.OBJ", "a"}, {"d\\B.OBJ", "b"}, {"d\\BOTH.OBJ", "ab"}}},
    {"DirectoriesMadeEnteredAndRemoved", {},
     "@Echo off\nMd NEW\nCd new\nEcho inside> IN.TXT\nRd .\nCd ..\nRd NEW\nMd GONE\nRd gone\nCd NOSUCH\n",
     "Attempt to remove current directory - .\r\nInvalid path, not directory,\r\nor directory not empty\r\n"
     "Invalid directory\r\n",
     0, {{"NEW\\", ""}, {"NEW\\IN.TXT", "inside\r\n"}}},
};

class WindowsBatchCases : public WindowsBatchInterpreter, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(WindowsBatchCases, LeavesExactlyWhatDosWould) {
  const BatchCase& c = GetParam();
  make_files(c.before);
  int status = run(c.batch);
  EXPECT_EQ(console, c.console);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(files_left(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowsBatchCases, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsBatchInterpreter, StepsSideBySideShowProgramOutputWithOneLineEnd) {
  testsupport::ScopedEnv env;
  env.set("TRELK_JOBS", "2");
  int status = run("@Echo off\ncmd /c echo one\ncmd /c echo two\nEcho end\n", {{1, 1}, {2, 2}});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(console, "one\r\ntwo\r\nend\r\n");
}

// Windows runs a file as a program by its extension alone: a file CMD earlier
// on PATH is data and must not hide CMD.EXE further on.
TEST_F(WindowsBatchInterpreter, DataFileNamedLikeAProgramOnPathIsSkipped) {
  write_file(dir.at("DATA\\CMD"), "not a program\r\n");
  testsupport::ScopedEnv env;
  const char* path = std::getenv("PATH");
  env.set("PATH", dir.at("DATA") + ";" + (path != nullptr ? path : ""));
  int status = run("@Echo off\ncmd /c exit 3\nIf ERRORLEVEL 3 Echo found\n");
  EXPECT_EQ(console, "found\r\n");
  EXPECT_EQ(status, 3);
}

TEST_F(WindowsBatchInterpreter, CopyKeepsTheSourceStamp) {
  write_file(dir.at("A.TXT"), "a");
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("A.TXT"), 2001, 2, 3, 4, 5, 6));
  run("@Echo off\nCopy A.TXT B.TXT >NUL\n");
  platform::HostPaths paths;
  auto a = paths.resolve_file("A.TXT");
  auto b = paths.resolve_file("B.TXT");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(paths.stamp(*b), platform::make_stamp(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(paths.stamp(*b), paths.stamp(*a));
}

TEST_F(WindowsBatchInterpreter, CurrentDirectoryComesBackAfterTheRun) {
  std::filesystem::create_directory(dir.at("SUB"));
  run("@Echo off\nCd SUB\nEcho in> HERE.TXT\n");
  EXPECT_EQ(std::filesystem::current_path().string(), dir.path());
  EXPECT_EQ(read_file(dir.at("SUB\\HERE.TXT")), "in\r\n");
}

}  // namespace
