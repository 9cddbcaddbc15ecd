// DOS programs (.COM, .EXE) run by the built-in interpreter inside DOSBox:
// exit codes, standard output and input, drives, names DOS cannot see, the
// time limit, Ctrl-C, and a missing DOSBox. The programs are stand-ins built
// at test time; tests that need DOSBox skip where it is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/dosbox/DosLauncher.h"
#include "tests/dosbox/DosProgramFixture.h"
#include "tests/dosbox/DosboxSupport.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using namespace dostest;

TEST_F(DosPrograms, ExitCodeBecomesErrorlevel) {
  for (int code : {0, 1, 3, 255}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(run("TOOL exit " + std::to_string(code)), code) << console;
  }
}

TEST_F(DosPrograms, OutputGoesIntoTheLinesRedirectionOrOntoTheConsole) {
  write_file(tools + "/hostsay", "#!/bin/sh\nprintf 'host\\r\\n'\n");
  ASSERT_EQ(::chmod((tools + "/hostsay").c_str(), 0755), 0);
  write_file(in_project("STEPS.BAT"), dos_text("@echo off\n"
                                                "TOOL say one >>.\\TRELK.OUT\n"
                                                "hostsay >>.\\TRELK.OUT\n"
                                                "TOOL say two >>.\\TRELK.OUT\n"
                                                "TOOL say hidden >NUL:\n"
                                                "TOOL say shown\n"
                                                "TOOL say fresh > NEW.TXT\n"));
  EXPECT_EQ(run("STEPS"), 0) << console;
  EXPECT_EQ(read_file(in_project("TRELK.OUT")).value_or("<none>"), "one\r\nhost\r\ntwo\r\n");
  EXPECT_EQ(read_file(in_project("NEW.TXT")).value_or("<none>"), "fresh\r\n");
  EXPECT_EQ(console, "shown\n");
  std::set<std::string> expected = {"NEW.TXT", "STEPS.BAT", "TRELK.OUT"};
  EXPECT_EQ(testsupport::names_in(project), expected) << "NUL must not become a file";
}

TEST_F(DosPrograms, InputComesFromTheLinesFileElseIsEmpty) {
  const std::string text = "first line\r\nsecond line\r\n";
  write_file(in_project("IN.TXT"), text);
  EXPECT_EQ(run("TOOL cat <IN.TXT >OUT.TXT"), 0) << console;
  EXPECT_EQ(read_file(in_project("OUT.TXT")).value_or("<none>"), text);
  // Without "<" the program reads an input that ends at once, so it ends too.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("TOOL cat say done >EMPTY.TXT"), 0) << console;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(read_file(in_project("EMPTY.TXT")).value_or("<none>"), "done\r\n");
}

TEST_F(DosPrograms, EnvironmentReachesTheProgramWithoutTheHostsOwn) {
  env.set("LIB", "C:\\LIB;D:\\MORE");
  // PATH: the program's own directory (TOOL.COM lies outside, on a drive of
  // its own: Y:), then the PATH directories a drive reaches, in either spelling.
  fs::create_directories(top.at("cdrive/BIN"));
  fs::create_directories(top.at("cdrive/MORE"));
  env.set("TRELK_DRIVE_C", top.at("cdrive"));
  env.set("PATH", "C:\\BIN;" + tools + ":/usr/bin:" + top.at("cdrive/more") + ":/bin");
  write_file(in_project("STEPS.BAT"), dos_text("@echo off\nset CLIPPER=F25 50%%\n"
                                                "TOOL env CLIPPER env LIB env HOME env TRELK_DOS_TIMEOUT env PATH >ENV.TXT\n"));
  EXPECT_EQ(run("STEPS"), 0) << console;
  EXPECT_EQ(read_file(in_project("ENV.TXT")).value_or("<none>"),
            "F25 50%\r\nC:\\LIB;D:\\MORE\r\n<unset>\r\n<unset>\r\nY:\\;C:\\BIN;C:\\MORE\r\n");
}

TEST_F(DosPrograms, LinkerStandInReadsTrelksResponseFile) {
  fs::create_directories(in_project("OBJ"));
  write_file(in_project("MAIN.PRG"), "? 1\r\n");
  write_file(in_project("UTIL.PRG"), "? 2\r\n");
  write_file(in_project("PROJ.TKL"), dos_text("LINKER LINK @$F$\nOUTPUT PROG\nOBJDIR OBJ\nFILE MAIN,UTIL\n"));
  env.set("COMSPEC", std::nullopt);
  std::string command = "cd '" + project + "' && '" + TRELK_EXE + "' proj > '" + top.at("trelk.log") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string log = read_file(top.at("trelk.log")).value_or("");
  EXPECT_EQ(read_file(in_project("PROG.EXE")).value_or("<none>"),
            "PROGRAM\r\nOBJ\\MAIN.OBJ: OBJECT MAIN.PRG\r\nOBJ\\UTIL.OBJ: OBJECT UTIL.PRG\r\n")
      << log;
  EXPECT_EQ(log.find("ERRORS FOUND"), std::string::npos) << log;
}

TEST_F(DosPrograms, CompilerStandInWritesItsObjectUnderTheDosName) {
  fs::create_directories(in_project("obj"));
  write_file(in_project("main.prg"), "? 'hello'\r\n");
  write_file(in_project("bad.prg"), "? 'x'\r\nERRORLEVEL 3\r\n");
  EXPECT_EQ(run("CLIPPER MAIN -m -oOBJ >>.\\TRELK.OUT"), 0) << console;
  EXPECT_EQ(run("CLIPPER BAD -m -oOBJ >>.\\TRELK.OUT"), 3) << console;
  // DOS names the object in upper case, in the existing directory "obj".
  EXPECT_EQ(read_file(in_project("obj/MAIN.OBJ")).value_or("<none>"), "OBJECT MAIN.PRG\r\n");
  EXPECT_EQ(read_file(in_project("TRELK.OUT")).value_or("<none>"),
            "Compiling MAIN.PRG\r\nCompiled to OBJ\\MAIN.OBJ\r\n"
            "Compiling BAD.PRG\r\nBAD.PRG(2): error: stand-in failure, level 3\r\nCompile failed\r\n");
}

// Where the program and the files it names lie: a mapped drive, a directory
// outside the project (with a long name), the current directory inside a
// mapped drive.
struct DriveCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> drives;  // letter, directory below the test's top
  std::string program_dir;                                  // below top; TOOL.COM is copied there
  bool on_path;                                             // program_dir goes on PATH
  std::string cwd;                                          // below top
  std::string line;
  std::string made;  // below top: the file TOOL touch must have made
};

const DriveCase DRIVE_CASES[] = {
    {"ProgramOnDriveC", {{"C", "cdrive"}}, "cdrive/BIN", false, "project", "C:\\BIN\\TOOL touch MADE.TXT",
     "project/MADE.TXT"},
    {"ProgramOnPathThroughDriveC", {{"C", "cdrive"}}, "cdrive/BIN", false, "project", "TOOL touch MADE.TXT",
     "project/MADE.TXT"},
    {"ProgramOutsideUnderALongName", {}, "elsewhere/a long directory name", true, "project",
     "TOOL touch MADE.TXT", "project/MADE.TXT"},
    {"FileOnAnotherDrive", {{"D", "ddrive"}}, "tools2", true, "project", "TOOL touch D:\\OUT\\X.TXT",
     "ddrive/OUT/X.TXT"},
    {"CurrentDirectoryInsideADrive", {{"E", ""}}, "tools2", true, "project", "TOOL touch ..\\SIDE\\F.TXT",
     "SIDE/F.TXT"},
};

class DosDrives : public DosPrograms, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DosDrives, ProgramAndFilesAreWhereTrelksPathsSay) {
  const DriveCase& c = GetParam();
  for (const auto& [letter, dir] : c.drives) {
    fs::create_directories(top.at(dir));
    env.set("TRELK_DRIVE_" + letter, top.at(dir));
  }
  fs::create_directories(top.at("ddrive/OUT"));
  fs::create_directories(top.at("SIDE"));
  fs::create_directories(top.at(c.program_dir));
  fs::copy_file(tools + "/TOOL.COM", top.at(c.program_dir + "/TOOL.COM"));
  std::string path = "/usr/bin:/bin";
  if (c.on_path) path = top.at(c.program_dir) + ":" + path;
  if (c.name == std::string("ProgramOnPathThroughDriveC")) path = "C:\\BIN;" + path;
  env.set("PATH", path);
  EXPECT_EQ(run(c.line, top.at(c.cwd)), 0) << console;
  EXPECT_EQ(read_file(top.at(c.made)).value_or("<none>"), "made by TOOL\r\n") << console;
}

INSTANTIATE_TEST_SUITE_P(Places, DosDrives, ::testing::ValuesIn(DRIVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that TRELK finds on the host but DOS would not find under that name:
// the program is not run, and the message names the argument.
struct UnseenCase {
  const char* name;
  std::vector<std::string> files;  // made in the project
  std::string argument;
  bool runs;
};

const UnseenCase UNSEEN_CASES[] = {
    {"LowerCaseHostNameIsFine", {"main.prg"}, "MAIN.PRG", true},
    {"LongFileName", {"longfilename.prg"}, "longfilename.prg", false},
    {"TwoNamesDifferingInCase", {"main.prg", "MAIN.PRG"}, "MAIN.PRG", false},
    {"LongDirectoryName", {"source-files/A.PRG"}, "source-files\\A.PRG", false},
    {"ResponseFileWithALongName", {"linkfile.lnk1"}, "@linkfile.lnk1", false},
    {"NewFileInALongDirectory", {"source-files/A.PRG"}, "source-files\\NEW.OBJ", false},
};

class DosUnseenNames : public DosPrograms, public ::testing::WithParamInterface<UnseenCase> {};

TEST_P(DosUnseenNames, AreReportedInsteadOfRunningOnTheWrongFile) {
  const UnseenCase& c = GetParam();
  for (const std::string& f : c.files) write_file(in_project(f), "x\r\n");
  int level = run("TOOL touch RAN.TXT say " + c.argument);
  if (c.runs) {
    EXPECT_EQ(level, 0) << console;
    EXPECT_TRUE(fs::exists(in_project("RAN.TXT")));
  } else {
    EXPECT_EQ(level, 255);
    EXPECT_FALSE(fs::exists(in_project("RAN.TXT"))) << "the program ran";
    std::string named = c.argument[0] == '@' ? c.argument.substr(1) : c.argument;
    EXPECT_NE(console.find("DOS cannot see " + named + " under that name"), std::string::npos) << console;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DosUnseenNames, ::testing::ValuesIn(UNSEEN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosPrograms, ProgramOverItsTimeLimitIsStopped) {
  env.set("TRELK_DOS_TIMEOUT", "2");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("TOOL say begun loop >>LOG.TXT"), 255);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_NE(read_file(in_project("LOG.TXT")).value_or("").find("TOOL.COM did not end within 2 seconds"),
            std::string::npos)
      << read_file(in_project("LOG.TXT")).value_or("<none>");
}

// A DOSBox that freezes as its logo is cut short (SDL's signal handler can
// deadlock) is killed after a few seconds and started again without the cut.
// The stand-in "dosbox" freezes in its SIGINT handler the first time, and
// ends at once the second.
TEST_F(DosPrograms, DosboxFrozenAtTheStartIsKilledAndStartedAgain) {
  std::string fake = top.at("fake");
  fs::create_directories(fake);
  write_file(fake + "/fake.c",
             "#include <fcntl.h>\n#include <signal.h>\n#include <stdlib.h>\n#include <unistd.h>\n"
             "static void freeze(int sig) { (void)sig; for (;;) pause(); }\n"
             "int main(void) {\n"
             "  int fd = open(getenv(\"FAKE_DOSBOX_LOG\"), O_WRONLY | O_CREAT | O_APPEND, 0600);\n"
             "  off_t before = lseek(fd, 0, SEEK_END);\n"
             "  if (write(fd, \"run\\n\", 4) != 4) return 2;\n"
             "  if (before > 0) return 0;\n"
             "  signal(SIGINT, freeze);\n"
             "  for (;;) pause();\n"
             "}\n");
  std::string cc = "cc -o '" + fake + "/dosbox' '" + fake + "/fake.c'";
  ASSERT_EQ(std::system(cc.c_str()), 0) << cc;
  env.set("FAKE_DOSBOX_LOG", top.at("fake.log"));
  env.set("PATH", fake + ":" + tools + ":/usr/bin:/bin");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("TOOL exit 0"), 255);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_EQ(read_file(top.at("fake.log")).value_or(""), "run\nrun\n");
  EXPECT_NE(console.find("TOOL.COM: DOSBox ended before the program did"), std::string::npos) << console;
}

// Ctrl-C of TRELK while a DOS program runs: TRELK ends, and so does DOSBox.
TEST_F(DosPrograms, CtrlCOfTrelkEndsDosbox) {
  write_file(in_project("PROJ.TKL"), dos_text("EXT .PRG\nDOS TOOL loop\nENDEXT\nFILE MAIN\n"));
  write_file(in_project("MAIN.PRG"), "x\r\n");
  env.set("COMSPEC", std::nullopt);
  fs::current_path(project);
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execl(TRELK_EXE, TRELK_EXE, "proj", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dostest::processes_mentioning(tmp).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bool started = !dostest::processes_mentioning(tmp).empty();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the program
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(started) << "DOSBox never started";
  until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!dostest::processes_mentioning(tmp).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(dostest::processes_mentioning(tmp).empty()) << "DOSBox outlived TRELK";
  if (WIFEXITED(status)) {
    // TRELK caught the interrupt, stopped and cleaned up: the scratch
    // directory is gone too (TearDown looks).
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  } else {
    // Ended by the signal itself, TRELK could clean up nothing; only
    // DOSBox's end is the runner's to ensure.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    for (const auto& e : fs::directory_iterator(tmp)) fs::remove_all(e.path());
  }
}

// An interpreter that catches the interrupt (as TRELK's run does) passes it
// on, ends DOSBox, removes the scratch directory and stops the batch file.
TEST_F(DosPrograms, CaughtInterruptEndsDosboxAndTheBatchFile) {
  write_file(in_project("STEPS.BAT"), dos_text("@echo off\nTOOL loop\nTOOL touch AFTER.TXT\n"));
  fs::current_path(project);
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    platform::catch_interrupts();
    platform::HostPaths paths;
    ::_exit(platform::run_builtin_interpreter(paths, "STEPS") == 255 ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dostest::processes_mentioning(tmp).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_FALSE(fs::exists(in_project("AFTER.TXT"))) << "the batch file went on after the interrupt";
}

// The launcher's bytes in the runner are those its source assembles to.
TEST(DosboxLauncher, BytesMatchTheirSource) {
  for (const char* tool : {"as", "ld", "objcopy"})
    if (!dostest::have_program(tool)) GTEST_SKIP() << tool << " is missing (Debian package binutils)";
  testsupport::TempDir dir;
  std::string source = std::string(TRELK_SOURCE_DIR) + "/platform/dosbox/DosLauncher.s";
  std::string command = "cd '" + dir.path() + "' && as --32 -o l.o '" + source +
                        "' && ld -m elf_i386 -N --no-warn-rwx-segments -Ttext 0x100 -o l.elf l.o && "
                        "objcopy -O binary -j .text -j .data l.elf l.com";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(dir.at("l.com")).value_or(""), std::string(platform::batch::dos_launcher()));
}

// A host executable named like a DOS program is still a host program.
TEST(DosProgramSearch, HostExecutableNamedExeRunsNatively) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  env.set("PATH", dir.at("nothing-here"));
  fs::copy_file("/bin/true", dir.at("TRUE.EXE"));
  write_file(dir.at("FALSE.COM"), "#!/bin/sh\nexit 4\n");
  ASSERT_EQ(::chmod(dir.at("FALSE.COM").c_str(), 0755), 0);
  platform::HostPaths paths;
  EXPECT_EQ(platform::run_builtin_interpreter(paths, "TRUE"), 0);
  EXPECT_EQ(platform::run_builtin_interpreter(paths, "FALSE"), 4);
}

// Without DOSBox on PATH a DOS program is not run, and the message says what
// to install, or where the installed DOSBox is that PATH does not name; it
// goes to the console also when the line's output is redirected.
TEST(DosboxMissing, MessageSaysWhatToInstall) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  env.set("PATH", dir.at("nothing-here") + ":" + dir.at("bin"));
  write_file(dir.at("PROG.EXE"), std::string("MZ\x90\0", 4));
  int level;
  {
    testsupport::StdoutToFile to_file(dir.at("console.txt"));
    platform::HostPaths paths;
    level = platform::run_builtin_interpreter(paths, "PROG /X >>OUT.TXT");
  }
  EXPECT_EQ(level, 255);
  std::string installed;
  for (const char* place : {"/usr/bin/dosbox", "/usr/games/dosbox", "/usr/local/bin/dosbox", "/snap/bin/dosbox"})
    if (installed.empty() && ::access(place, X_OK) == 0) installed = place;
  const std::string said = installed.empty() ? "which is not installed (Debian and Ubuntu: sudo apt-get install dosbox)"
                                             : "which is installed as " + installed + " but not found on PATH";
  EXPECT_EQ(read_file(dir.at("console.txt")).value_or(""),
            "PROG.EXE is a DOS program: running it needs DOSBox, " + said + "\n");
  EXPECT_EQ(read_file(dir.at("OUT.TXT")).value_or(""), "");
}

}  // namespace

namespace {

using namespace dostest;

// TRELK_DOSBOX_CONF: its settings go over TRELK's; its [autoexec] is left
// out; a file that cannot be read stops the program with a message.
TEST_F(DosPrograms, UsersDosboxConfigurationGoesOverTrelks) {
  EXPECT_EQ(run("SHOW xms"), 0) << console;
  EXPECT_EQ(console, "xms\n");
  write_file(top.at("my.conf"), "# mine\n[cpu]\ncycles = fixed 20000\n[dos]\nxms=false\n[autoexec]\nexit\n");
  env.set("TRELK_DOSBOX_CONF", top.at("my.conf"));
  EXPECT_EQ(run("SHOW xms"), 0) << console;
  EXPECT_EQ(console, "no xms\n");
  env.set("TRELK_DOSBOX_CONF", top.at("missing.conf"));
  EXPECT_EQ(run("SHOW out ran"), 255);
  EXPECT_EQ(console, "SHOW.COM not run: the DOSBox configuration file " + top.at("missing.conf") +
                         " (TRELK_DOSBOX_CONF) cannot be read\n");
}

// A DOS program nobody here wrote: LOADLIN 1.6f from Debian's loadlin
// package. Its usage text, its exit code and its "@" response file.
TEST_F(DosPrograms, LoadlinFromDebianRunsAsOnDos) {
  const std::string packed = "/usr/lib/loadlin/loadlin.exe.gz";
  if (!fs::exists(packed)) GTEST_SKIP() << "loadlin is not installed (Debian package loadlin)";
  std::string unpack = "gzip -dc '" + packed + "' > '" + tools + "/LOADLIN.EXE'";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  EXPECT_EQ(run("LOADLIN"), 1);
  EXPECT_NE(console.find("USAGE:\n  LOADLIN @params\n"), std::string::npos) << console;
  write_file(in_project("PARAMS.TXT"), "vmlinuz -v\r\n");
  EXPECT_EQ(run("LOADLIN @PARAMS.TXT >>.\\TRELK.OUT"), 1);
  std::string out = read_file(in_project("TRELK.OUT")).value_or("");
  EXPECT_NE(out.find("input params (size 0x000B):\r\n    vmlinuz -v"), std::string::npos) << out;
}

}  // namespace

namespace {

using namespace dostest;

// A run killed outright leaves its scratch directory; the next run removes
// it, and leaves alone one that a living run holds.
TEST_F(DosPrograms, NextRunRemovesTheScratchDirectoryOfAKilledRun) {
  fs::current_path(project);
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    platform::HostPaths paths;
    ::_exit(platform::run_builtin_interpreter(paths, "TOOL loop"));
  }
  ASSERT_GT(pid, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dostest::processes_mentioning(tmp).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!dostest::processes_mentioning(tmp).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(testsupport::names_in(tmp).size(), 1u) << "the killed run left no scratch directory";
  // A directory a living run holds.
  fs::create_directories(tmp + "/trelk-dos-living");
  int held = ::open((tmp + "/trelk-dos-living/OWNER.LCK").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  write_file(in_project("PROJ.TKL"), dos_text("EXT .PRG\nDOS TOOL touch $FN$.OBJ\nENDEXT\nFILE MAIN\n"));
  write_file(in_project("MAIN.PRG"), "x\r\n");
  env.set("COMSPEC", std::nullopt);
  std::string command = "cd '" + project + "' && '" + TRELK_EXE + "' proj /K- >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testsupport::names_in(tmp), std::set<std::string>{"trelk-dos-living"});
  ::close(held);
  fs::remove_all(tmp + "/trelk-dos-living");
}

}  // namespace

namespace {

using namespace dostest;

// One DOSBox serves the programs of a batch file; one that was killed
// meanwhile or stopped at its time limit is replaced, and none is left.
TEST_F(DosPrograms, OneDosboxServesTheBatchAndIsReplacedWhenItEnds) {
  // Kills the DOSBox kept between programs, as a crash would end it.
  write_file(tools + "/killdos", "#!/bin/sh\nfor f in /proc/[0-9]*/cmdline; do\n"
                                 "  if { tr '\\0' ' ' < \"$f\"; } 2>/dev/null | grep -q '^/usr/bin/dosbox -conf " + tmp + "'; then\n"
                                 "    p=${f#/proc/}; kill -9 \"${p%/cmdline}\"\n  fi\ndone\n");
  ASSERT_EQ(::chmod((tools + "/killdos").c_str(), 0755), 0);
  env.set("TRELK_DOS_TIMEOUT", "3");
  // SHOW mark counts the programs a DOSBox has run (0 in a fresh one).
  write_file(in_project("STEPS.BAT"), dos_text("@echo off\nSHOW mark\nSHOW mark\nSHOW mark\nkilldos\nSHOW mark\n"
                                                "SHOW mark\nTOOL loop\nSHOW mark\n"));
  EXPECT_EQ(run("STEPS"), 0) << console;
  EXPECT_EQ(console, "mark 0\nmark 1\nmark 2\nmark 0\nmark 1\n"
                     "TOOL.COM did not end within 3 seconds (TRELK_DOS_TIMEOUT) and was stopped\nmark 0\n");
}

}  // namespace

namespace {

using namespace dostest;

// The DOSBox kept between programs is held stopped, and its clock with it:
// each program gets the host's time of day all the same.
TEST_F(DosPrograms, KeptDosboxTellsTheHostsTime) {
  write_file(in_project("STEPS.BAT"), dos_text("@echo off\nSHOW mark\nsleep 3\nSHOW mark clock\n"));
  EXPECT_EQ(run("STEPS"), 0) << console;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  ASSERT_EQ(console.substr(0, 14), "mark 0\nmark 1\n") << console;
  int h = 0, m = 0, s = 0;
  ASSERT_EQ(std::sscanf(console.c_str() + 14, "%d:%d:%d", &h, &m, &s), 3) << console;
  long dos = h * 3600L + m * 60 + s;
  long host = local.tm_hour * 3600L + local.tm_min * 60 + local.tm_sec;
  EXPECT_LE(std::labs(host - dos), 2) << console;  // a stopped clock would be 3 s behind
}

}  // namespace
