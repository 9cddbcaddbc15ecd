// The built-in command interpreter, run on real batch files in a temporary
// directory: each case compares the whole console output, the exit status and
// every file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/HostPaths.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/ExpectedBatch.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

// Files as a map from their path below the directory ("SUB/A.TXT") to their
// bytes; a directory shows as its path with a trailing "/" and no bytes.
using Files = std::map<std::string, std::string>;

using testsupport::dos_text;

// Stand-in programs on PATH: each a host shell script.
const std::map<std::string, std::string> STAND_INS = {
    // tool CODE [words]: prints "tool:" and the words, exits with CODE.
    {"tool", "#!/bin/sh\ncode=$1; shift\necho \"tool:$*\"\nexit $code\n"},
    // args: prints every argument in brackets, to show how they were passed.
    {"args", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho\n"},
    // envshow: prints the variable FOO as the program sees it.
    {"envshow", "#!/bin/sh\necho \"FOO=$FOO\"\n"},
};

class BatchInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    for (const auto& [name, script] : STAND_INS) make_script("bin/" + name, script);
    env.set("PATH", dir.at("bin") + ":/usr/bin:/bin");
    env.set("FOO", std::nullopt);
    env.set("TRELK_DRIVE_C", std::nullopt);
  }

  void make_script(const std::string& relative, const std::string& script) {
    write_file(dir.at(relative), script);
    ASSERT_EQ(::chmod(dir.at(relative).c_str(), 0755), 0);
  }

  void make_files(const Files& files) {
    for (const auto& [name, bytes] : files) {
      if (!name.empty() && name.back() == '/')
        std::filesystem::create_directories(dir.at(name));
      else
        write_file(dir.at(name), bytes);
    }
  }

  // Every file and directory below the test directory but the batch file
  // under test and the stand-ins.
  Files files_left() const {
    Files out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string rel = std::filesystem::relative(e.path(), dir.path()).string();
      if (rel == "T.BAT" || rel == "bin" || rel.rfind("bin/", 0) == 0) continue;
      if (e.is_directory())
        out[rel + "/"] = "";
      else
        out[rel] = read_file(e.path().string()).value_or("<unreadable>");
    }
    return out;
  }

  // Runs "T" (the batch file T.BAT holding the text) with standard output
  // captured; returns the exit status.
  int run(const std::string& batch_text, const std::string& command = "T") {
    write_file(dir.at("T.BAT"), dos_text(batch_text));
    std::string capture = dir.path() + ".console";
    int status;
    {
      testsupport::StdoutToFile to_file(capture);
      platform::HostPaths paths;
      status = platform::run_builtin_interpreter(paths, command);
    }
    console = read_file(capture).value_or("");
    std::remove(capture.c_str());
    return status;
  }

  testsupport::TempDir dir;
  testsupport::ScopedEnv env;
  std::string console;
};

// One batch file, what stands before it runs, and everything it must leave.
struct BatchCase {
  const char* name;
  Files before;
  std::string batch;
  std::string console;  // "{DIR}" stands for the directory's host path
  int status;
  Files after;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

const BatchCase CASES[] = {
    {"EchoTextSpacerDotAndState", {},
     "Echo off\nEcho Hello  world\nEcho \b\nEcho.\nEcho\nEcho  on\nEcho\n",
     "{DIR}>Echo off\nHello  world\n\n\nECHO is off\n{DIR}>Echo\nECHO is on\n", 0, {}},
    {"AtSignHidesOneLine", {}, "@Echo on\n@Echo x\nEcho y\n", "x\n{DIR}>Echo y\ny\n", 0, {}},
    {"GotoMatchesLabelsInAnyCase", {},
     "@Echo off\nGoto sKiP\nEcho skipped\n:SKIP\nEcho after\nGoto :end\nEcho no\n:end\n", "after\n",
     0, {}},
    {"GotoBackwardsLoopsUntilACondition", {},
     "@Echo off\n:again\nIf Exist DONE.TXT Goto out\nEcho once> DONE.TXT\nGoto again\n:out\nType DONE.TXT\n",
     "once\n", 0, {{"DONE.TXT", "once\r\n"}}},
    {"MissingLabelEndsTheBatch", {}, "@Echo off\nEcho before\nGoto nowhere\nEcho not run\n",
     "before\nLabel not found\n", 0, {}},
    {"IfExistFilesWildcardsAndDirectoryNul", {{"A.TXT", "a"}, {"sub/B.C", "b"}},
     "@Echo off\nIf Exist a.txt Echo 1\nIf Not Exist a.txt Echo 2\nIf Exist SUB\\*.c Echo 3\n"
     "If Exist SUB Echo 4\nIf Exist SUB\\NUL Echo 5\nIf Not Exist NONE.TXT Echo 6\nIf Exist *.H Echo 7\n",
     "1\n3\n5\n6\n", 0, {{"A.TXT", "a"}, {"sub/", ""}, {"sub/B.C", "b"}}},
    {"IfErrorlevelHoldsAtOrAboveTheLevel", {},
     "@Echo off\ntool 3\nIf ERRORLEVEL 3 Echo ge3\nIf ERRORLEVEL 4 Echo ge4\nIf eRrOrLeVeL 2 Echo ge2\n"
     "If Not ERRORLEVEL 4 Echo lt4\nIf ERRORLEVEL 0 Echo ge0\nIf ERRORLEVEL 0003 Echo padded\n"
     "If ERRORLEVEL 256 Echo big\nIf ERRORLEVEL x Echo bad\n",
     "tool:\nge3\nge2\nlt4\nge0\npadded\nSyntax error\n", 3, {}},
    {"IfComparesTextExactly", {},
     "@Echo off\nIf abc==abc Echo same\nIf abc==ABC Echo case\nIf Not a==b Echo differ\n"
     "If x == x Echo spaced\nSet V=q\nIf %V%==q Echo var\nIf ==q Echo emptyleft\nIf a==a\n",
     "same\ndiffer\nspaced\nvar\nSyntax error\n", 0, {}},
    {"InternalCommandsKeepErrorlevel", {{"A.TXT", "a\r\n"}},
     "@Echo off\ntool 2\nCopy A.TXT B.TXT >NUL:\nType A.TXT\nErase B.TXT\nEcho x >NUL:\nCd .\n"
     "Set X=1\nMd D\nRd D\nRem nothing\nIf ERRORLEVEL 2 Echo kept\n",
     "tool:\na\nkept\n", 2, {{"A.TXT", "a\r\n"}}},
    {"CopyFileToFileIntoDirectoryAndByPattern", {{"A.TXT", "a"}, {"sub/", ""}},
     "@Echo off\nCopy a.txt B.TXT\nCopy A.TXT SUB\nCopy b.txt SUB\\\nCopy a.txt A.TXT\n"
     "Copy NONE.TXT C.TXT\nCopy *.TXT *.BAK >NUL:\nCopy A.TXT NUL\nCopy A.TXT NOSUCH\\\n",
     "        1 file(s) copied\n        1 file(s) copied\n        1 file(s) copied\n"
     "File cannot be copied onto itself\n        0 file(s) copied\nFile not found - NONE.TXT\n"
     "        0 file(s) copied\n        1 file(s) copied\nInvalid directory\n        0 file(s) copied\n",
     0,
     {{"A.TXT", "a"}, {"B.TXT", "a"}, {"A.BAK", "a"}, {"B.BAK", "a"}, {"sub/", ""}, {"sub/A.TXT", "a"},
      {"sub/B.TXT", "a"}}},
    {"CopyOverwritesAnExistingFileInItsOwnCase", {{"new.txt", "new"}, {"old.txt", "old"}},
     "@Echo off\nCopy NEW.TXT OLD.TXT >NUL\nCopy NEW.TXT+OLD.TXT BOTH.TXT >NUL\n", "", 0,
     {{"new.txt", "new"}, {"old.txt", "new"}, {"BOTH.TXT", "newnew"}}},
    {"EraseWithWildcardsTheDosWay",
     {{"A.OBJ", ""}, {"B.OBJ", ""}, {"AB.OBJ", ""}, {"NOEXT", ""}, {"KEEP.TXT", ""}, {"d/", ""}},
     "@Echo off\nDel ?.OBJ\nErase *\nDel NONE.X\nDel\n", "File not found\nRequired parameter missing\n",
     0, {{"AB.OBJ", ""}, {"KEEP.TXT", ""}, {"d/", ""}}},
    {"TypeShowsTextAndStopsAtCtrlZ", {{"R.TXT", "one\r\ntwo\r\n\x1ajunk"}},
     "@Echo off\nType r.txt\nType r.txt > COPY.TXT\nType NONE\n", "one\ntwo\nFile not found - NONE\n",
     0, {{"R.TXT", "one\r\ntwo\r\n\x1ajunk"}, {"COPY.TXT", "one\r\ntwo\r\n"}}},
    {"DirectoriesMadeEnteredAndRemoved", {},
     "@Echo off\nMd NEW\nCd new\nEcho inside> IN.TXT\nMd DEEP\nCd ..\nRd NEW\nRd NEW\\DEEP\n"
     "Cd NOSUCH\nMd NEW\nMd GONE\nRd gone\n",
     "Invalid path, not directory,\nor directory not empty\nInvalid directory\nUnable to create directory\n",
     0, {{"NEW/", ""}, {"NEW/IN.TXT", "inside\r\n"}}},
    {"EnvironmentVariablesAndPercentSigns", {},
     "@Echo off\nSet FOO=bar baz\nEcho %foo%!%%!50%\nenvshow\nSet FOO=\nenvshow\nEcho [%FOO%]\n"
     "Set NOEQUALS\n",
     "bar baz!%!50\nFOO=bar baz\nFOO=\n[]\nSyntax error\n", 0, {}},
    {"CallReturnsAndPlainBatchNameDoesNot",
     {{"SUB.BAT", "Echo in sub %1 %2\r\n"}, {"NEXT.BAT", "Echo in next %0\r\n"}},
     "@Echo off\nCall sub one,two\nEcho back\nnext\nEcho not reached\n",
     "in sub one two\nback\nin next next\n", 0,
     {{"SUB.BAT", "Echo in sub %1 %2\r\n"}, {"NEXT.BAT", "Echo in next %0\r\n"}}},
    {"RedirectionToFilesDevicesAndFromAFile", {{"IN.TXT", "line1\nline2\n"}},
     "@Echo off\nEcho first> OUT.TXT\nEcho second >>OUT.TXT\nEcho gone > NUL\nEcho gone2 >NUL:\n"
     "Echo shown >CON\ncat < IN.TXT > CAT.TXT\nEcho x>>NEW.TXT\nEcho y > T2.TXT\nEcho z > t2.txt\n"
     "If a==b Echo never > EMPTY.TXT\nEcho x >\n",
     "shown\nSyntax error\n", 0,
     {{"IN.TXT", "line1\nline2\n"},
      {"OUT.TXT", "first\r\nsecond\r\n"},
      {"CAT.TXT", "line1\nline2\n"},
      {"NEW.TXT", "x\r\n"},
      {"T2.TXT", "z\r\n"},
      {"EMPTY.TXT", ""}}},
    // CON is the console and NUL reads as empty, whatever the line's own
    // output; a port or printer is never made into a file: the message goes
    // to the console, a redirection fails its line unrun.
    {"DeviceNamesActAsDevices", {{"A.TXT", "one\r\ntwo\r\n\x1ajunk"}},
     "@Echo off\nCopy A.TXT CON\nCopy a.txt con: >NUL\nType NUL\nType sub\\nul.txt\nEcho p >PRN\n"
     "If ERRORLEVEL 255 Echo prn failed\nEcho a >>aux:\nEcho c > com1\nEcho l > Lpt3.txt\ntool 0 x <COM2\n"
     "Copy A.TXT PRN\nCopy LPT1 B.TXT\nType lpt2\nEcho f > COM0.TXT\nEcho g > LPT10\ntool 3\n",
     "one\ntwo\n        1 file(s) copied\none\ntwo\nDevice not available - PRN\nprn failed\n"
     "Device not available - AUX\nDevice not available - COM1\nDevice not available - LPT3\n"
     "Device not available - COM2\nDevice not available - PRN\n        0 file(s) copied\n"
     "Device not available - LPT1\n        0 file(s) copied\nDevice not available - LPT2\ntool:\n",
     3, {{"A.TXT", "one\r\ntwo\r\n\x1ajunk"}, {"COM0.TXT", "f\r\n"}, {"LPT10", "g\r\n"}}},
    {"ForOverWordsAndWildcards", {{"sub/a.c", ""}, {"sub/b.c", ""}, {"sub/c.h", ""}},
     "@Echo off\nFor %%v In (x,y z) Do Echo %%v\nFor %%f in (SUB\\*.C) do Echo %%f\n"
     "For %%v In (1 2) Do Echo %%v>>F.TXT\nFor %%v In (a) Do For %%w In (b) Do Echo x\nFor x\n",
     "x\ny\nz\nSUB\\a.c\nSUB\\b.c\nFOR cannot be nested\nSyntax error\n", 0,
     {{"sub/", ""}, {"sub/a.c", ""}, {"sub/b.c", ""}, {"sub/c.h", ""}, {"F.TXT", "1\r\n2\r\n"}}},
    {"GotoLeavesAForLoopButACalledJumpDoesNot", {{"J.BAT", "Echo j\r\nGoto end\r\nEcho no\r\n:end\r\n"}},
     "@Echo off\nFor %%v In (1 2) Do Goto out\n:out\nEcho out\nFor %%v In (a b) Do Call J\n"
     "For %%v In (c d) Do Echo %%v\n",
     "out\nj\nj\nc\nd\n", 0, {{"J.BAT", "Echo j\r\nGoto end\r\nEcho no\r\n:end\r\n"}}},
    {"MissingCommandFailsAndReportsIntoTheRedirection", {},
     "@Echo off\nnosuchcompiler a b >>OUT.TXT\nIf ERRORLEVEL 255 Echo failed\n", "failed\n", 255,
     {{"OUT.TXT", "Bad command or file name\r\n"}}},
    {"FailedRedirectionFailsTheLineUnrun", {{"OUT/", ""}},
     "@Echo off\ntool 0 written >OUT\nIf ERRORLEVEL 255 Echo out failed\ntool 0 ok\n"
     "tool 0 read <NONE.TXT\nIf ERRORLEVEL 255 Echo in failed\ntool 0 ok\nEcho x >>NODIR\\X.TXT\n",
     "File creation error\nout failed\ntool:ok\nFile not found\nin failed\ntool:ok\nFile creation error\n", 255,
     {{"OUT/", ""}}},
    {"ProgramsFoundInDosOrderAndAnyCase",
     {{"prog.bat", "@Echo from bat\r\n"}, {"prog", "#!/bin/sh\necho from host\n"},
      {"TOOL.BAT", "@Echo local tool\r\n"}},
     "@Echo off\nCall PROG\nCall tool 1\nbin\\TOOL 0 via dir\n", "from bat\nlocal tool\ntool:via dir\n", 0,
     {{"prog.bat", "@Echo from bat\r\n"}, {"prog", "#!/bin/sh\necho from host\n"},
      {"TOOL.BAT", "@Echo local tool\r\n"}}},
    // Paths with blanks come quoted, as cmd.exe takes them: one name each, without the quotes.
    {"QuotedNamesHoldBlanks", {{"my dir/A.TXT", "a"}, {"Out Dir/", ""}},
     "@Echo off\nCopy \"My Dir\\A.TXT\" \"out dir\\B.TXT\" >NUL\nIf Exist \"my dir\\a.txt\" Echo found\n"
     "Type \"Out Dir\\B.TXT\"\nargs \"My Dir\\A.TXT\" \"two words\" plain \"\"\nMd \"New Dir\"\n"
     "Copy \"My Dir\\A.TXT\"+\"Out Dir\\B.TXT\" \"New Dir\\C.TXT\" >NUL\nCopy \"Out Dir\\B.TXT\" \"New Dir\\\\\" >NUL\n"
     "Erase \"My Dir\\A.TXT\"\n"
     "\"bin\\tool\" 0 quoted\n",
     "found\na[my dir/A.TXT][two words][plain][]\ntool:quoted\n", 0,
     {{"my dir/", ""}, {"Out Dir/", ""}, {"Out Dir/B.TXT", "a"}, {"New Dir/", ""}, {"New Dir/C.TXT", "aa"},
      {"New Dir/B.TXT", "a"}}},
    {"ArgumentsInHostSpelling", {{"Main.c", ""}, {"obj/", ""}},
     "@Echo off\nargs MAIN.C OBJ\\NEW.O a\\b -x C:\\nodrive @RESP.LNK\n",
     "[Main.c][obj/NEW.O][a/b][-x][C:/nodrive][@RESP.LNK]\n", 0, {{"Main.c", ""}, {"obj/", ""}}},
    {"PathChangesWhereProgramsAreFound", {},
     "@Echo off\nPath ;\nPath\ntool 0\nPath=bin\nPath\ntool 1 again\n",
     "No Path\nBad command or file name\nPATH=bin\ntool:again\n", 1, {}},
    // Only an executable file is a host program: a data file of the name earlier on PATH is skipped.
    {"DataFileNamedLikeAProgramOnPathIsSkipped", {{"data/tool", "not a program\n"}},
     "@Echo off\nPath data;bin\ntool 2 found\n", "tool:found\n", 2,
     {{"data/", ""}, {"data/tool", "not a program\n"}}},
    {"ExitEndsWithTheLastErrorlevel", {}, "@Echo off\ntool 4\nExit\nEcho no\n", "tool:\n", 4, {}},
    {"RenameKeepsTheDirectory", {{"sub/a.c", "x"}, {"sub/b.c", "y"}},
     "@Echo off\nRen SUB\\A.C A.BAK\nRen SUB\\*.C *.OLD\nRen sub\\none.c x.c\nRen sub\\a.bak b.old\n",
     "Duplicate file name or file not found\nDuplicate file name or file not found\n", 0,
     {{"sub/", ""}, {"sub/A.BAK", "x"}, {"sub/b.OLD", "y"}}},
};

class BatchCases : public BatchInterpreter, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchCases, LeavesExactlyWhatDosWould) {
  const BatchCase& c = GetParam();
  make_files(c.before);
  int status = run(c.batch);
  std::string expected = c.console;
  for (std::size_t at; (at = expected.find("{DIR}")) != std::string::npos;)
    expected.replace(at, 5, dir.path());
  EXPECT_EQ(console, expected);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(files_left(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchCases, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchInterpreter, TextNamingNothingRunnableGivesMinusOne) {
  EXPECT_EQ(run("@Echo off\n", "NOSUCH"), -1);
  EXPECT_EQ(console, "");
}

TEST_F(BatchInterpreter, CopyKeepsTheSourceStamp) {
  write_file(dir.at("A.PRG"), "x");
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("A.PRG"), 1999, 5, 6, 7, 8, 10));
  run("@Echo off\nCopy A.PRG SUB.PRG >NUL\n");
  struct stat a{}, b{};
  ASSERT_EQ(::stat(dir.at("A.PRG").c_str(), &a), 0);
  ASSERT_EQ(::stat(dir.at("SUB.PRG").c_str(), &b), 0);
  EXPECT_EQ(a.st_mtime, b.st_mtime);
}

TEST_F(BatchInterpreter, CurrentDirectoryComesBackAfterTheRun) {
  std::filesystem::create_directory(dir.at("sub"));
  run("@Echo off\nCd SUB\nEcho x> HERE.TXT\n");
  EXPECT_TRUE(read_file(dir.at("sub/HERE.TXT")));
  EXPECT_EQ(std::filesystem::current_path().string(), dir.path());
}

TEST_F(BatchInterpreter, EraseOfEverythingAsksFirst) {
  write_file(dir.at("A.TXT"), "");
  write_file(dir.at("ANSWER"), "n\n");
  run("@Echo off\nDel *.* < ANSWER\n");
  EXPECT_EQ(console, "All files in directory will be deleted!\nAre you sure (Y/N)?\n");
  EXPECT_TRUE(read_file(dir.at("A.TXT")));
  write_file(dir.at("ANSWER"), "y\n");
  run("@Echo off\nDel . < ANSWER\n");
  EXPECT_FALSE(read_file(dir.at("A.TXT")));
  EXPECT_FALSE(read_file(dir.at("ANSWER")));
}

// The batch file TRELK writes for one source and the default linker, run with
// a compiler and a linker stand-in that record themselves.
struct TrelkBatchCase {
  const char* name;
  int compile_code;
  bool compiler_present;
  std::string console;
  std::string trelk_out;
  std::string ran;  // what the stand-ins recorded in RAN.LOG
  int status;       // the last ERRORLEVEL
};

const std::string TRELK_BATCH =
    std::string("Echo off\n"
    "Echo \b\n"
    "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
    "Clipper MAIN -m >>.\\TRELK.OUT\n"
    "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
    "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n") +
    trelk_test::trailer();

const std::string REPORT_HEAD = "\n--- Displaying compiler/linker messages ---\n";
const std::string REPORT_TAIL =
    "\n------------------------------------------------------------\n"
    "Note: Redirected compiler/linker output is in file TRELK.OUT\n";

void PrintTo(const TrelkBatchCase& c, std::ostream* os) { *os << c.name; }

const TrelkBatchCase TRELK_CASES[] = {
    {"CompileSucceedsAndLinks", 0, true,
     "\n--- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n\n--- Linking the object files ---\n\n" + REPORT_HEAD +
         "clipper MAIN -m\nplink86 @TRELKPER.LNK\n" + REPORT_TAIL,
     "clipper MAIN -m\r\nplink86 @TRELKPER.LNK\r\n", "clipper MAIN -m\nplink86 @TRELKPER.LNK\n", 0},
    {"CompileFailsAndTheLinkIsSkipped", 1, true,
     "\n--- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n\n" + REPORT_HEAD + "clipper MAIN -m\n" + REPORT_TAIL +
         "*********** ERRORS FOUND DURING COMPILATION *********\n",
     "clipper MAIN -m\r\n", "clipper MAIN -m\n", 1},
    {"MissingCompilerStopsTheLink", 0, false,
     "\n--- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n\n" + REPORT_HEAD + "Bad command or file name\n" +
         REPORT_TAIL + "*********** ERRORS FOUND DURING COMPILATION *********\n",
     "Bad command or file name\r\n", "", 255},
};

class TrelkBatch : public BatchInterpreter, public ::testing::WithParamInterface<TrelkBatchCase> {};

TEST_P(TrelkBatch, RunsTheErrorMarkerProtocol) {
  const TrelkBatchCase& c = GetParam();
  // The compiler stand-in makes the object; DOS programs end lines with CR LF.
  if (c.compiler_present)
    make_script("bin/CLIPPER", "#!/bin/sh\necho \"clipper $*\" >> RAN.LOG\nprintf 'clipper %s\\r\\n' \"$*\"\n"
                               "echo obj > MAIN.OBJ\nexit " + std::to_string(c.compile_code) + "\n");
  make_script("bin/plink86", "#!/bin/sh\necho \"plink86 $*\" >> RAN.LOG\nprintf 'plink86 %s\\r\\n' \"$*\"\n");
  make_files({{"TKDUMM.TK$", "dummy file\r\n"}, {"MAIN.PRG", "? 1\r\n"}, {"TRELKPER.LNK", "FILE MAIN.OBJ\r\n"}});
  int status = run(TRELK_BATCH);
  EXPECT_EQ(console, dir.path() + ">Echo off\n" + c.console);
  Files expected = {{"TKDUMM.TK$", "dummy file\r\n"}, {"MAIN.PRG", "? 1\r\n"}, {"TRELKPER.LNK", "FILE MAIN.OBJ\r\n"},
                    {"TRELK.OUT", c.trelk_out}};
  if (!c.ran.empty()) expected["RAN.LOG"] = c.ran;
  if (c.compiler_present && c.compile_code == 0) expected["MAIN.OBJ"] = "obj\n";
  EXPECT_EQ(files_left(), expected);
  EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Trailer, TrelkBatch, ::testing::ValuesIn(TRELK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile batch files end normally, without overruns or endless recursion.
TEST_F(BatchInterpreter, SurvivesBinaryLongLinesAndSelfCalls) {
  std::string junk = "@Echo off\n";
  for (int i = 0; i < 256; ++i) junk.push_back(static_cast<char>(i == 26 ? 'z' : i));
  junk += "\n%%%%%%%\n%\n>\n<\n>>\nIf\nIf Not\nIf Exist\nFor\nGoto\nCall\nCopy\nRen x\n:\nEcho ";
  junk += std::string(100000, 'L') + "> LONG.TXT\n";
  run(junk);
  EXPECT_EQ(read_file(dir.at("LONG.TXT")).value_or("").size(), 100002u);

  std::string nested;
  for (int i = 0; i < 20000; ++i) nested += "If a==a ";
  run("@Echo off\n" + nested + "Echo deep\nIf a==a If b==b Echo shallow\n");
  EXPECT_EQ(console, "Syntax error\nshallow\n");

  run("@Echo off\nEcho x>>DEPTH.TXT\nCall T\n");
  std::string depth = read_file(dir.at("DEPTH.TXT")).value_or("");
  EXPECT_EQ(depth.size(), 64u * 3u);
  EXPECT_NE(console.find("Batch files nested too deeply\n"), std::string::npos);
}

}  // namespace
