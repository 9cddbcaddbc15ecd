#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/platform/HostTempDir.h"

namespace {

using hosttest::read_file;
using hosttest::TempDir;
using hosttest::write_file;

const std::string kBanner =
    "TRELKCON  v4.1,  04/26/90  the TRELK developers.  TRELK script file conversion utility.\n";
const std::string kConverting = "[TRELKCON] Converting file to TRELK v4.1 command file format...";
// Begins with four line feeds where a conversion begins with two. It is built from kBanner at
// start-up, so it must stay below it in this file.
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

// What one run of the program printed and returned.
struct Outcome {
  std::string console;
  int status = -1;
};

// Runs the built TRELKCON in the current directory; args are shell words.
Outcome run_trelkcon(const std::string& args) {
  Outcome out;
  std::string command = std::string(TRELKCON_EXE) + " " + args;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.console.append(buffer, n);
  int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Every file in the directory tree with its bytes.
std::map<std::string, std::string> disk(const TempDir& dir) {
  // Keyed by path relative to the root, so comparing two maps catches a missing, extra, renamed or
  // changed file at once. Names keep their host case, which lets the tests tell old.tkl from
  // OLD.TKL.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file())
      out[std::filesystem::relative(e.path(), dir.path()).string()] = read_file(e.path().string()).value_or("");
  return out;
}

// One line for each kind of conversion: MAP loses its "=", an indented LIB keeps its indent,
// LINKOPT leaves an empty line, and FILE passes unchanged. Four lines in give four lines out.
const std::string kOldText = "MAP = PROG.MAP /F\r\n  lib clipper\r\nLINKOPT /NOE\r\nFILE main\r\n";
const std::string kNewText = "LINKMAP PROG.MAP /F\r\n  LIBRARY clipper\r\n\r\nFILE main\r\n";

class TrelkconProgram : public ::testing::Test {
 protected:
  // A fatal failure here makes the test body be skipped, so nothing is written when there is no
  // directory.
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  TempDir dir;
};

TEST_F(TrelkconProgram, UsageTextTouchesNoFile) {
  write_file(dir.at("trelk.tkl"), kOldText);
  for (const char* args : {"", "/", "-", "/?", "-?x", "'/?' old.tkl", "-?"}) {
    Outcome got = run_trelkcon(args);
    EXPECT_EQ(got.console, kUsage) << args;
    EXPECT_EQ(got.status, 0) << args;
  }
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"trelk.tkl", kOldText}}));
}

TEST_F(TrelkconProgram, TklInputBecomesTkxAndTheResultIsTheTkl) {
  write_file(dir.at("old.tkl"), kOldText);
  Outcome got = run_trelkcon("old");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Original file OLD.TKL renamed to OLD.TKX\n"
                             "[TRELKCON] Conversion complete in file OLD.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"OLD.TKX", kOldText}, {"OLD.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, DefaultFileForASwitchArgument) {
  write_file(dir.at("Trelk.Tkl"), kOldText);
  Outcome got = run_trelkcon("/x");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Original file .\\TRELK.TKL renamed to .\\TRELK.TKX\n"
                             "[TRELKCON] Conversion complete in file .\\TRELK.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"TRELK.TKX", kOldText}, {"TRELK.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, LinkScriptIsLeftAndTheResultIsNew) {
  write_file(dir.at("sub/prog.lnk"), kOldText);
  Outcome got = run_trelkcon("'sub\\prog.lnk' extra");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "[TRELKCON] Conversion complete in file SUB\\PROG.TKL\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"sub/prog.lnk", kOldText}, {"sub/PROG.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, ExistingBackupStopsBeforeTheInputIsRenamed) {
  write_file(dir.at("old.tkl"), kOldText);
  write_file(dir.at("old.tkx"), "earlier backup\r\n");
  Outcome got = run_trelkcon("OLD.TKL");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "Unable to rename original file OLD.TKL to OLD.TKX\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"old.tkl", kOldText}, {"old.tkx", "earlier backup\r\n"}, {"OLD.TK$", kNewText}}));
}

TEST_F(TrelkconProgram, ExistingResultIsNeverOverwritten) {
  write_file(dir.at("prog.lnk"), kOldText);
  write_file(dir.at("prog.tkl"), "FILE keep\r\n");
  Outcome got = run_trelkcon("prog.lnk");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                             "Unable to rename temporary file PROG.TK$ to PROG.TKL\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"prog.lnk", kOldText}, {"prog.tkl", "FILE keep\r\n"}, {"PROG.TK$", kNewText}}));
}

TEST_F(TrelkconProgram, LeftoverTemporaryFileIsReplacedByTheNewConversion) {
  write_file(dir.at("prog.lnk"), kOldText);
  write_file(dir.at("prog.tk$"), "stale\r\n");
  Outcome got = run_trelkcon("prog.lnk");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"prog.lnk", kOldText}, {"PROG.TKL", kNewText}}));
}

TEST_F(TrelkconProgram, MissingInputCreatesNothing) {
  Outcome got = run_trelkcon("none");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + "Unable to open command file: NONE.TKL\n");
  EXPECT_EQ(got.status, 1);
  got = run_trelkcon("-x");
  EXPECT_EQ(got.console, "\n\n" + kBanner + "\n" + "Unable to open command file: .\\TRELK.TKL\n");
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(disk(dir).empty());
}

TEST_F(TrelkconProgram, BinaryInputNeverCrashes) {
  std::string junk;
  for (int i = 0; i < 70000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256 == 26 ? 0 : (i * 7919) % 256));
  junk += "\r\n";
  write_file(dir.at("junk.lnk"), junk);
  Outcome got = run_trelkcon("junk.lnk");
  EXPECT_EQ(got.status, 0);
  auto result = read_file(dir.at("JUNK.TKL"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->find('\0'), std::string::npos);
}

}  // namespace
