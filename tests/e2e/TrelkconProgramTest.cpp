// The built TRELKCON, started without a shell so that each argument reaches
// it as written ("/?" and "-?" are glob patterns to a shell).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/posix/ProgramRun.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

const std::string kBanner =
    "TRELKCON  v4.1,  04/26/90  the TRELK developers.  TRELK script file conversion utility.\n";
const std::string kConverting = "[TRELKCON] Converting file to TRELK v4.1 command file format...";
const std::string kUsage = "\n\n\n\n" + kBanner +
                           " \n"
                           "  Syntax:  TRELKCON [<command_file>[.<ext>]\n"
                           " \n"
                           "    <command_file> - the name of a file containing TRELK commands,\n"
                           "                     or a PLINK86/BLINKER script.\n"
                           " \n"
                           "    .<ext>         - the extension of the old script file (default is .TKL).\n"
                           " \n"
                           "                     If the extension of the old file is .TKL then the new\n"
                           "                     file will have an extension of .TKX otherwise the new\n"
                           "                     extension will be .TKL.\n"
                           " \n";

// Runs the built TRELKCON in the current directory.
trelk_test::ProgramResult run_trelkcon(const std::vector<std::string>& args) {
  return trelk_test::run_program(TRELKCON_EXE, args, std::filesystem::current_path().string());
}

// Every file in the directory tree with its bytes.
std::map<std::string, std::string> disk(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file())
      out[std::filesystem::relative(e.path(), dir.path()).string()] = read_file(e.path().string()).value_or("");
  return out;
}

const std::string kOldText = "MAP = PROG.MAP /F\r\n  lib clipper\r\nLINKOPT /NOE\r\nFILE main\r\n";
const std::string kNewText = "LINKMAP PROG.MAP /F\r\n  LIBRARY clipper\r\n\r\nFILE main\r\n";

class TrelkconProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  TempDir dir;
};

// "-k" beside the command file: a shell would turn "-?" into it, which
// converts .\TRELK.TKL instead of showing the usage text.
TEST_F(TrelkconProgram, UsageTextTouchesNoFile) {
  write_file(dir.at("trelk.tkl"), kOldText);
  write_file(dir.at("-k"), "");
  const std::vector<std::vector<std::string>> cases = {
      {}, {"/"}, {"-"}, {"/?"}, {"-?x"}, {"/?", "old.tkl"}, {"-?"}, {"--help"}, {"old.tkl", "--help"}};
  for (const auto& args : cases) {
    const auto got = run_trelkcon(args);
    const std::string label = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(got.out, kUsage) << label;
    EXPECT_EQ(got.status, 0) << label;
  }
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"trelk.tkl", kOldText}, {"-k", ""}}));
}

TEST_F(TrelkconProgram, VersionIsOneLineFromTheProjectVersion) {
  write_file(dir.at("trelk.tkl"), kOldText);
  const auto got = run_trelkcon({"--version"});
  EXPECT_EQ(got.out, std::string("trelkcon ") + TRELK_VERSION + "\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"trelk.tkl", kOldText}}));
}

// A host absolute path names the file converted: not .\TRELK.TKL.
TEST_F(TrelkconProgram, HostAbsolutePathIsTheFileConverted) {
  write_file(dir.at("trelk.tkl"), kOldText);
  write_file(dir.at("sub/old.lnk"), kOldText);
  const auto got = run_trelkcon({dir.at("sub/old.lnk")});
  EXPECT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"trelk.tkl", kOldText}, {"sub/old.lnk", kOldText}, {"sub/OLD.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, TklInputBecomesTkxAndTheResultIsTheTkl) {
  write_file(dir.at("old.tkl"), kOldText);
  auto got = run_trelkcon({"old"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Original file OLD.TKL renamed to OLD.TKX\n"
                             "[TRELKCON] Conversion complete in file OLD.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"OLD.TKX", kOldText}, {"OLD.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, DefaultFileForASwitchArgument) {
  write_file(dir.at("Trelk.Tkl"), kOldText);
  auto got = run_trelkcon({"/x"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Original file .\\TRELK.TKL renamed to .\\TRELK.TKX\n"
                             "[TRELKCON] Conversion complete in file .\\TRELK.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"TRELK.TKX", kOldText}, {"TRELK.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, LinkScriptIsLeftAndTheResultIsNew) {
  write_file(dir.at("sub/prog.lnk"), kOldText);
  auto got = run_trelkcon({"sub\\prog.lnk", "extra"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Conversion complete in file SUB\\PROG.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"sub/prog.lnk", kOldText}, {"sub/PROG.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, ExistingBackupStopsBeforeTheInputIsRenamed) {
  write_file(dir.at("old.tkl"), kOldText);
  write_file(dir.at("old.tkx"), "earlier backup\r\n");
  auto got = run_trelkcon({"OLD.TKL"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "Unable to rename original file OLD.TKL to OLD.TKX\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"old.tkl", kOldText}, {"old.tkx", "earlier backup\r\n"}, {"OLD.TK$", kNewText}}));
}

TEST_F(TrelkconProgram, ExistingResultIsNeverOverwritten) {
  write_file(dir.at("prog.lnk"), kOldText);
  write_file(dir.at("prog.tkl"), "FILE keep\r\n");
  auto got = run_trelkcon({"prog.lnk"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "Unable to rename temporary file PROG.TK$ to PROG.TKL\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"prog.lnk", kOldText}, {"prog.tkl", "FILE keep\r\n"}, {"PROG.TK$", kNewText}}));
}

TEST_F(TrelkconProgram, LeftoverTemporaryFileIsReplacedByTheNewConversion) {
  write_file(dir.at("prog.lnk"), kOldText);
  write_file(dir.at("prog.tk$"), "stale\r\n");
  auto got = run_trelkcon({"prog.lnk"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"prog.lnk", kOldText}, {"PROG.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, MissingInputCreatesNothing) {
  auto got = run_trelkcon({"none"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + "Unable to open command file: NONE.TKL\n");
  EXPECT_EQ(got.status, 1);
  got = run_trelkcon({"-x"});
  EXPECT_EQ(got.out, "\n\n" + kBanner + "\n" + "Unable to open command file: .\\TRELK.TKL\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(disk(dir).empty());
}

TEST_F(TrelkconProgram, BinaryInputNeverCrashes) {
  std::string junk;
  for (int i = 0; i < 70000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256 == 26 ? 0 : (i * 7919) % 256));
  junk += "\r\n";
  write_file(dir.at("junk.lnk"), junk);
  auto got = run_trelkcon({"junk.lnk"});
  EXPECT_EQ(got.status, 0);
  auto result = read_file(dir.at("JUNK.TKL"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->find('\0'), std::string::npos);
}

}  // namespace

namespace {

// The built TRELKCON sent a signal while it converts a large file: it ends
// with 128 + the signal and leaves no incomplete PROG.TK$.
TEST(TrelkconSignals, ASignalDuringTheConversionLeavesNoIncompleteFile) {
  std::string big;
  for (int i = 0; i < 1500000; ++i) big += "  lib clipper\r\n";
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    write_file(dir.at("prog.lnk"), big);
    const std::string out_path = dir.at("out");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::dup2(out, 1);
      ::alarm(60);
      ::execl(TRELKCON_EXE, TRELKCON_EXE, "prog.lnk", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
      seen = std::filesystem::exists(dir.at("PROG.TK$"));
      if (!seen) ::usleep(200);
    }
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(seen);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << read_file(out_path).value_or("");
    EXPECT_FALSE(std::filesystem::exists(dir.at("PROG.TK$")));
    EXPECT_FALSE(std::filesystem::exists(dir.at("PROG.TKL")));
    EXPECT_EQ(read_file(dir.at("prog.lnk")).value_or("").size(), big.size());
  }
}

}  // namespace
