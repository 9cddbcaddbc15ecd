// Differential tests: batch files that TRELK writes are run once under
// DOSBox's command interpreter and once under our built-in one, with stand-in
// compilers and linkers that record themselves; what both leave behind must
// be the same. Skipped when dosbox or the GNU assembler tools are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/batch/BatchInterpreter.h"
#include "platform/DosPath.h"
#include "platform/host/HostPaths.h"
#include "tests/support/posix/StdoutToFile.h"
#include "tests/support/DosText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// File name (upper case, "/" between directories) -> bytes; directories end in "/".
using Files = std::map<std::string, std::string>;

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

using testsupport::dos_text;

// A source or object file with a modification time given as a year, so that
// the up-to-date checks come out as the scenario wants.
struct SetupFile {
  std::string name;  // DOS 8.3 names in upper case; "SUB/X.PRG" below a directory
  std::string bytes;
  int year;
};

// A stand-in program and the ERRORLEVEL it ends with.
struct StandIn {
  std::string name;  // upper case, without extension
  int exit_code;
};

struct Scenario {
  const char* name;
  std::string command_file;  // TRELK.TKL, "\n" line ends
  std::vector<std::string> flags;
  std::vector<SetupFile> files;
  std::vector<StandIn> stand_ins;
  std::vector<std::string> must_run;  // the stand-ins that must have run, in order
  bool marker_raised;                 // a step failed and raised the error marker
  std::string program = "MAIN.EXE";   // the program file the link file names
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

const std::vector<SetupFile> TWO_SOURCES = {
    {"MAIN.PRG", "? 'main'\r\n", 2020}, {"UTIL.PRG", "? 'util'\r\n", 2020}, {"OBJ/UTIL.OBJ", "old", 2019}};

const Scenario SCENARIOS[] = {
    {"CompileSucceeds", "OBJDIR OBJ\nFILE MAIN,UTIL\n", {}, TWO_SOURCES,
     {{"CLIPPER", 0}, {"PLINK86", 0}}, {"CLIPPER", "CLIPPER", "PLINK86"}, false},
    {"CompileFailsWithLevel1", "OBJDIR OBJ\nFILE MAIN,UTIL\n", {}, TWO_SOURCES,
     {{"CLIPPER", 1}, {"PLINK86", 0}}, {"CLIPPER", "CLIPPER"}, true},
    {"CompileFailsWithLevel3", "OBJDIR OBJ\nFILE MAIN,UTIL\n", {}, TWO_SOURCES,
     {{"CLIPPER", 3}, {"PLINK86", 0}}, {"CLIPPER", "CLIPPER"}, true},
    {"RuleWithStarLevelNotReached", "EXT .ASM\nDOS MASM $FN$;\nDOS $*3$\nENDEXT\nFILE PROG.ASM\n", {},
     {{"PROG.ASM", "nop\r\n", 2020}}, {{"MASM", 2}, {"PLINK86", 0}}, {"MASM", "PLINK86"}, false, "PROG.EXE"},
    {"RuleWithStarLevelReached", "EXT .ASM\nDOS MASM $FN$;\nDOS $*3$\nENDEXT\nFILE PROG.ASM\n", {},
     {{"PROG.ASM", "nop\r\n", 2020}}, {{"MASM", 3}, {"PLINK86", 0}}, {"MASM"}, true, "PROG.EXE"},
    {"BlockRecompiledForANewerInclude", "{FILE PROG.ASM\nINC DEFS.INC\nDOS MASM $F$\nDOS $*$\n}\n", {},
     {{"PROG.ASM", "nop\r\n", 2018}, {"DEFS.INC", "x equ 1\r\n", 2020}, {"PROG.OBJ", "old", 2019}},
     {{"MASM", 1}, {"PLINK86", 0}}, {"MASM"}, true, "PROG.EXE"},
    {"ClpWithCopyLines", "CLP APP\nFILE MAIN\nFILE SUB\\UTIL\nENDCLP\n", {},
     {{"MAIN.PRG", "? 'main'\r\n", 2020}, {"SUB/UTIL.PRG", "? 'util'\r\n", 2020}},
     {{"CLIPPER", 0}, {"PLINK86", 0}}, {"CLIPPER", "PLINK86"}, false, "APP.EXE"},
    {"SyntaxCheckOnly", "FILE MAIN\n", {"/S"}, {{"MAIN.PRG", "? 1\r\n", 2020}},
     {{"CLIPPER", 1}, {"PLINK86", 0}}, {"CLIPPER"}, false},
    {"NoLinkAndAFailedCompile", "FILE MAIN\n", {"/K-"}, {{"MAIN.PRG", "? 1\r\n", 2020}},
     {{"CLIPPER", 1}, {"PLINK86", 0}}, {"CLIPPER"}, true},
    {"NothingToCompileLinksOnly", "OBJDIR OBJ\nFILE MAIN\n", {},
     {{"MAIN.PRG", "? 1\r\n", 2019}, {"OBJ/MAIN.OBJ", "new", 2020}}, {{"CLIPPER", 0}, {"PLINK86", 0}},
     {"PLINK86"}, false},
    {"NoTrelkOutWhenTheLinkIsNotRedirected", "LINKER PLINK86 @$F$ $<$\nFILE MAIN\n", {},
     {{"MAIN.PRG", "? 1\r\n", 2019}, {"MAIN.OBJ", "new", 2020}}, {{"CLIPPER", 0}, {"PLINK86", 0}},
     {"PLINK86"}, false},
};

// Everything below a directory, names upper-cased (DOS has no letter case),
// leaving out the stand-in programs.
Files snapshot(const std::string& root, const std::vector<StandIn>& stand_ins) {
  std::vector<std::string> skip;
  for (const StandIn& s : stand_ins) {
    skip.push_back(s.name);
    skip.push_back(s.name + ".COM");
  }
  Files out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = platform::dos_upper(fs::relative(e.path(), root).string());
    bool is_stand_in = false;
    for (const std::string& s : skip) is_stand_in = is_stand_in || rel == s;
    if (is_stand_in) continue;
    if (e.is_directory())
      out[rel + "/"] = "";
    else
      out[rel] = read_file(e.path().string()).value_or("<unreadable>");
  }
  return out;
}

// The programs' own record: blanks between words do not count, since DOS
// hands a program its command tail as one text and the host as words.
std::string normalise_log(const std::string& log) {
  std::string out;
  bool blank = false;
  for (char c : log) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (c == '\r' || c == '\n') {
      blank = false;
      if (c == '\n') out.push_back('\n');
      continue;
    }
    if (blank && !out.empty() && out.back() != '\n') out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

class DosboxDifferential : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (!have_program("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    for (const char* tool : {"as", "ld", "objcopy"})
      if (!have_program(tool)) GTEST_SKIP() << tool << " is missing (Debian package binutils)";
    ASSERT_FALSE(top.path().empty());
    ASSERT_TRUE(fs::exists(TRELK_EXE)) << TRELK_EXE;
  }

  // Runs TRELK with /!Z in gen/; the command interpreter it starts is a
  // script that copies the directory as it stands to plan/ and exits, so
  // plan/ holds exactly what a command interpreter would find. It then
  // writes the program file in gen/, standing for a link that worked.
  void plan(const Scenario& s) {
    std::string gen = top.at("gen");
    fs::create_directories(gen);
    write_file(top.at("gen/TRELK.TKL"), dos_text(s.command_file));
    for (const SetupFile& f : s.files) {
      write_file(top.at("gen/" + f.name), f.bytes);
      ASSERT_TRUE(testsupport::set_local_mtime(top.at("gen/" + f.name), f.year, 6, 1, 12, 0, 0));
    }
    std::string snap = top.at("snap.sh");
    write_file(snap, "#!/bin/sh\ncp -a . '" + top.at("plan") + "' && printf 'linked\\r\\n' > '" + s.program + "'\n");
    ASSERT_EQ(::chmod(snap.c_str(), 0755), 0);
    std::string command = "cd '" + gen + "' && COMSPEC='" + snap + "' '" + TRELK_EXE + "'";
    // Every argument quoted: a flag text must reach TRELK as written, not as a glob.
    for (const std::string& flag : s.flags) command += " '" + flag + "'";
    command += " '/!Z' > '" + top.at("trelk.log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(top.at("trelk.log")).value_or("");
    ASSERT_TRUE(fs::exists(top.at("plan/TRELKPER.BAT"))) << read_file(top.at("trelk.log")).value_or("");
  }

  // A copy of plan/ to run an interpreter in. One line is added to the batch
  // file, the same for both: it keeps a copy of the error marker before the
  // last line erases it, so that the files show whether a step raised it.
  std::string fresh_copy(const std::string& name) {
    std::string dir = top.at(name);
    fs::copy(top.at("plan"), dir, fs::copy_options::recursive);
    const std::string keep = "If Exist .\\TKDUMMY.TK$ Copy .\\TKDUMMY.TK$ .\\RAISED.TK$ >NUL:\r\n";
    const std::string erase = "If Exist .\\TKDUMMY.TK$ Erase";
    std::string batch = read_file(dir + "/TRELKPER.BAT").value_or("");
    std::size_t at = batch.find(erase);
    batch.insert(at == std::string::npos ? batch.size() : at, keep);
    write_file(dir + "/TRELKPER.BAT", batch);
    return dir;
  }

  // Assembles the DOS stand-in for one name and exit code into dir.
  void make_dos_stand_in(const std::string& dir, const StandIn& s) {
    std::string source = read_file(std::string(TRELK_SOURCE_DIR) + "/tests/dosbox/standin.s").value_or("");
    ASSERT_FALSE(source.empty());
    std::string base = top.at("asm-" + s.name);
    write_file(base + ".s", ".set EXIT_CODE, " + std::to_string(s.exit_code) +
                                "\n.macro PROGRAM_NAME\n.ascii \"" + s.name + "\"\n.endm\n" + source);
    std::string command = "as --32 -o '" + base + ".o' '" + base + ".s' && ld -m elf_i386 -Ttext 0x100 -o '" +
                          base + ".elf' '" + base + ".o' && objcopy -O binary '" + base + ".elf' '" + dir +
                          "/" + s.name + ".COM'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The host stand-in: the same line to standard output and RAN.LOG, in
  // DOS's line ends, and the same exit code.
  void make_host_stand_in(const std::string& dir, const StandIn& s) {
    std::string path = dir + "/" + s.name;
    write_file(path, "#!/bin/sh\nline='" + s.name + "'\n[ $# -gt 0 ] && line=\"$line $*\"\n"
                     "printf '%s\\r\\n' \"$line\"\nprintf '%s\\r\\n' \"$line\" >> RAN.LOG\nexit " +
                         std::to_string(s.exit_code) + "\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  void run_dosbox(const std::string& dir) {
    std::string conf = top.at("dosbox.conf");
    write_file(conf,
               "[sdl]\nfullscreen=false\n[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
               "[speaker]\npcspeaker=false\n[autoexec]\nmount c \"" + dir + "\"\nc:\ncall TRELKPER.BAT\nexit\n");
    fs::create_directories(top.at("home"));
    std::string command = "cd '" + dir + "' && HOME='" + top.at("home") +
                          "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf '" + conf +
                          "' > '" + top.at("dosbox.log") + "' 2>&1";
    int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "dosbox did not finish: "
                                                      << read_file(top.at("dosbox.log")).value_or("");
  }

  void run_ours(const std::string& dir) {
    testsupport::ScopedEnv env;
    env.set("PATH", "/usr/bin:/bin");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    {
      testsupport::StdoutToFile to_file(top.at("ours.console"));
      platform::HostPaths paths;
      platform::run_builtin_interpreter(paths, "TRELKPER");
    }
    fs::current_path(old);
  }

  testsupport::TempDir top;
};

TEST_P(DosboxDifferential, BothInterpretersLeaveTheSameFiles) {
  const Scenario& s = GetParam();
  plan(s);
  if (HasFatalFailure()) return;
  std::string in_dosbox = fresh_copy("dosbox");
  std::string in_ours = fresh_copy("ours");
  for (const StandIn& stand_in : s.stand_ins) {
    make_dos_stand_in(in_dosbox, stand_in);
    make_host_stand_in(in_ours, stand_in);
  }
  if (HasFatalFailure()) return;
  run_dosbox(in_dosbox);
  if (HasFatalFailure()) return;
  run_ours(in_ours);

  Files dosbox_files = snapshot(in_dosbox, s.stand_ins);
  Files our_files = snapshot(in_ours, s.stand_ins);
  for (Files* files : {&dosbox_files, &our_files})
    if (files->count("RAN.LOG")) (*files)["RAN.LOG"] = normalise_log((*files)["RAN.LOG"]);
  std::string batch = read_file(top.at("plan/TRELKPER.BAT")).value_or("");
  EXPECT_EQ(our_files, dosbox_files) << "TRELKPER.BAT:\n" << batch;

  // The scenario itself must have done what it is about, so that equal
  // results are not equal by both doing nothing.
  std::string expected_log;
  for (const std::string& name : s.must_run) expected_log += name + "\n";
  std::string log = our_files.count("RAN.LOG") ? our_files["RAN.LOG"] : "";
  std::string ran;
  for (std::size_t i = 0; i < log.size();) {
    std::size_t end = log.find('\n', i);
    std::string line = log.substr(i, end - i);
    ran += line.substr(0, line.find(' ')) + "\n";
    i = end + 1;
  }
  EXPECT_EQ(ran, expected_log) << log;
  EXPECT_EQ(our_files.count("RAISED.TK$") == 1, s.marker_raised);
  EXPECT_EQ(our_files.count("TKDUMMY.TK$"), 0u) << "the error marker must be gone";
}

INSTANTIATE_TEST_SUITE_P(TrelkBatchFiles, DosboxDifferential, ::testing::ValuesIn(SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

// Batch files of the kind users write in DOS lines, run the same way. What
// differs on purpose (the wording of messages, If Exist of a directory, a
// missing program, For) is left out here; docs/interpreter.md lists it.
struct HandBatch {
  const char* name;
  std::vector<SetupFile> files;
  std::string batch;  // "\n" line ends
  std::vector<StandIn> stand_ins;
  std::string out_txt;  // what OUT.TXT must hold afterwards, so that equal is not equally empty
};

const HandBatch HAND_BATCHES[] = {
    {"EchoIntoFiles", {},
     "@echo off\necho one > OUT.TXT\necho two>>OUT.TXT\necho  three   >> OUT.TXT\necho.>>OUT.TXT\n"
     "echo gone >NUL\necho gone >NUL:\nif a==b echo never > EMPTY.TXT\n",
     {}, "one\r\ntwo\r\n three\r\n\r\n"},
    {"CopyEraseAndRename",
     {{"A.TXT", "a\r\n", 2020}, {"B.TXT", "b\r\n", 2020}, {"C.DAT", "c", 2020}, {"SUB/KEEP.TXT", "k", 2020},
      {"NOEXT", "n", 2020}},
     "@echo off\ncopy A.TXT SUB\ncopy B.TXT SUB\\B2.TXT >NUL:\ncopy C.DAT D.DAT\n"
     "del SUB\\?.TXT\nerase *\nren D.DAT E.DAT\ncopy *.TXT SUB >NUL\ndel *.DAT\ntype SUB\\B2.TXT > OUT.TXT\n",
     {}, "b\r\n"},
    {"GotoCallIfAndErrorlevel", {{"FLAG.TXT", "f", 2020}},
     "@echo off\ngoto start\necho skipped >> OUT.TXT\n:START\nif exist FLAG.TXT echo flag >> OUT.TXT\n"
     "if not exist NONE.TXT echo none >> OUT.TXT\nif abc==abc echo same >> OUT.TXT\n"
     "if not abc==ABC echo case >> OUT.TXT\nTOOL\nif errorlevel 2 echo two >> OUT.TXT\n"
     "if errorlevel 3 echo three >> OUT.TXT\nif not errorlevel 3 echo below >> OUT.TXT\n"
     "copy FLAG.TXT F2.TXT >NUL:\nif errorlevel 2 echo kept >> OUT.TXT\ncall SUB.BAT\n"
     "echo back >> OUT.TXT\ngoto :done\necho skipped >> OUT.TXT\n:done\n",
     {{"TOOL", 2}}, "flag\r\nnone\r\nsame\r\ncase\r\ntwo\r\nbelow\r\nkept\r\nin sub\r\nback\r\n"},
    {"VariablesAndPercentSigns", {},
     "@echo off\nset NAME=Value With Blanks\necho %NAME% > OUT.TXT\necho %name%!%%!50%% >> OUT.TXT\n"
     "echo [%UNSET%] >> OUT.TXT\nset NAME=\necho [%NAME%] >> OUT.TXT\necho 50% >> OUT.TXT\n",
     {}, "Value With Blanks\r\nValue With Blanks!%!50%\r\n[]\r\n[]\r\n50\r\n"},
};

class DosboxHandBatch : public DosboxDifferential {};

TEST_F(DosboxHandBatch, EachLeavesTheSameFiles) {
  for (const HandBatch& b : HAND_BATCHES) {
    SCOPED_TRACE(b.name);
    std::string in_dosbox = top.at(std::string("dosbox-") + b.name);
    std::string in_ours = top.at(std::string("ours-") + b.name);
    for (const std::string& dir : {in_dosbox, in_ours}) {
      fs::create_directories(dir);
      for (const SetupFile& f : b.files) write_file(dir + "/" + f.name, f.bytes);
      write_file(dir + "/TRELKPER.BAT", dos_text(b.batch));
      write_file(dir + "/SUB.BAT", dos_text("echo in sub >> OUT.TXT\n"));
    }
    for (const StandIn& stand_in : b.stand_ins) {
      make_dos_stand_in(in_dosbox, stand_in);
      make_host_stand_in(in_ours, stand_in);
    }
    if (HasFatalFailure()) return;
    run_dosbox(in_dosbox);
    if (HasFatalFailure()) return;
    run_ours(in_ours);
    Files dosbox_files = snapshot(in_dosbox, b.stand_ins);
    Files our_files = snapshot(in_ours, b.stand_ins);
    for (Files* files : {&dosbox_files, &our_files})
      if (files->count("RAN.LOG")) (*files)["RAN.LOG"] = normalise_log((*files)["RAN.LOG"]);
    EXPECT_EQ(our_files, dosbox_files);
    EXPECT_EQ(our_files["OUT.TXT"], b.out_txt);
  }
}

// The one difference made on purpose in what TRELK's batch files do: a
// compiler that is not there. DOSBox, like COMMAND.COM, leaves ERRORLEVEL
// alone and so links as if the compile had worked; ours fails the step.
class DosboxMissingCompiler : public DosboxDifferential {};

TEST_F(DosboxMissingCompiler, OnlyOursStopsTheLink) {
  Scenario s{"MissingCompiler", "FILE MAIN\n", {}, {{"MAIN.PRG", "? 1\r\n", 2020}}, {{"PLINK86", 0}}, {}, true};
  plan(s);
  if (HasFatalFailure()) return;
  std::string in_dosbox = fresh_copy("dosbox");
  std::string in_ours = fresh_copy("ours");
  make_dos_stand_in(in_dosbox, s.stand_ins[0]);
  make_host_stand_in(in_ours, s.stand_ins[0]);
  if (HasFatalFailure()) return;
  run_dosbox(in_dosbox);
  if (HasFatalFailure()) return;
  run_ours(in_ours);
  Files dosbox_files = snapshot(in_dosbox, s.stand_ins);
  Files our_files = snapshot(in_ours, s.stand_ins);
  EXPECT_EQ(normalise_log(dosbox_files["RAN.LOG"]), "PLINK86 @TRELKPER.LNK\n");
  EXPECT_EQ(dosbox_files.count("RAISED.TK$"), 0u);
  EXPECT_EQ(our_files.count("RAN.LOG"), 0u) << our_files["RAN.LOG"];
  EXPECT_EQ(our_files.count("RAISED.TK$"), 1u);
  EXPECT_EQ(our_files["TRELK.OUT"], "Bad command or file name\r\n");
}

}  // namespace
