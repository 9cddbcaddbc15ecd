// TRELK's exit status with a COMSPEC interpreter that tells nothing: the
// batch file runs under DOSBox's own command interpreter, which ends with 0
// whatever the programs did, and a DOS stand-in compiler fails or not.
// TRELK must see the error marker DOSBox's COMMAND.COM raised and erased
// again. Skipped when dosbox or the GNU assembler tools are missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/posix/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class ComspecDosbox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_program("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    for (const char* tool : {"as", "ld", "objcopy"})
      if (!have_program(tool)) GTEST_SKIP() << tool << " is missing (Debian package binutils)";
    ASSERT_FALSE(top.path().empty());
    fs::create_directories(work());
    fs::create_directories(top.at("home"));
    // "comspec /c TRELKPER": DOSBox mounts the current directory as C: and
    // runs the batch file there; timeout keeps it from outliving the test.
    write_file(top.at("comspec.sh"),
               "#!/bin/sh\n"
               "conf='" + top.at("dosbox.conf") + "'\n"
               "printf '[sdl]\\nfullscreen=false\\n[dosbox]\\nmemsize=16\\n[cpu]\\ncycles=max\\n[mixer]\\n"
               "nosound=true\\n[speaker]\\npcspeaker=false\\n[autoexec]\\nmount c \"%s\"\\nc:\\ncall %s.BAT\\n"
               "exit\\n' \"$PWD\" \"$2\" > \"$conf\"\n"
               "HOME='" + top.at("home") + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
               "timeout 60 dosbox -conf \"$conf\" > '" + top.at("dosbox.log") + "' 2>&1\n"
               "exit 0\n");
    ASSERT_EQ(::chmod(top.at("comspec.sh").c_str(), 0755), 0);
    write_file(work() + "/PROJ.TKL", "LINKER PLINK86 @$F$\r\nFILE MAIN\r\n");
    write_file(work() + "/MAIN.PRG", "main\r\n");
  }

  std::string work() const { return top.at("work"); }

  // Assembles the DOS stand-in NAME.COM that ends with the exit code and,
  // when made is given, makes that file (a linker whose link worked).
  void stand_in(const std::string& name, int exit_code, const std::string& made = "") {
    std::string source = read_file(std::string(TRELK_SOURCE_DIR) + "/tests/dosbox/standin.s").value_or("");
    ASSERT_FALSE(source.empty());
    std::string base = top.at("asm-" + name);
    std::string preamble = ".set EXIT_CODE, " + std::to_string(exit_code) + "\n.macro PROGRAM_NAME\n.ascii \"" +
                           name + "\"\n.endm\n";
    if (!made.empty()) preamble += ".set MADE_NAME_GIVEN, 1\n.macro MADE_NAME\n.asciz \"" + made + "\"\n.endm\n";
    write_file(base + ".s", preamble + source);
    std::string command = "as --32 -o '" + base + ".o' '" + base + ".s' && ld -m elf_i386 -Ttext 0x100 -o '" +
                          base + ".elf' '" + base + ".o' && objcopy -O binary '" + base + ".elf' '" + work() +
                          "/" + name + ".COM'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  trelk_test::ProgramResult run(const std::vector<std::string>& args) { return run_with(args, top.at("comspec.sh")); }

  trelk_test::ProgramResult run_with(const std::vector<std::string>& args, const std::string& comspec) {
    return trelk_test::run_program(TRELK_EXE, args, work(),
                                   std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}, {"COMSPEC", comspec}});
  }

  testsupport::TempDir top;
};

TEST_F(ComspecDosbox, FailedCompileUnderDosboxIsExitStatusTwo) {
  stand_in("CLIPPER", 1);
  stand_in("PLINK86", 0);
  const trelk_test::ProgramResult r = run({"proj"});
  EXPECT_EQ(r.status, 2) << r.out << r.err << read_file(top.at("dosbox.log")).value_or("");
  // The compile ran and the link was skipped, under DOSBox.
  EXPECT_EQ(read_file(work() + "/RAN.LOG").value_or(""), "CLIPPER MAIN -m\r\n");
  EXPECT_FALSE(fs::exists(work() + "/TKDUMMY.TK$"));
}

TEST_F(ComspecDosbox, SucceededCompileUnderDosboxIsExitStatusZero) {
  stand_in("CLIPPER", 0);
  stand_in("PLINK86", 0, "MAIN.EXE");
  const trelk_test::ProgramResult r = run({"proj"});
  EXPECT_EQ(r.status, 0) << r.out << r.err << read_file(top.at("dosbox.log")).value_or("");
  EXPECT_EQ(read_file(work() + "/RAN.LOG").value_or(""), "CLIPPER MAIN -m\r\nPLINK86 @TRELKPER.LNK\r\n");
  EXPECT_EQ(r.out.find("The link failed"), std::string::npos) << r.out;
}

// DOSBox's COMMAND.COM answers 0 after a linker that failed as well: a first
// link that made no program shows by the program file that is not there. A
// linker told to make a tiny program makes MAIN.COM, which is as good.
TEST_F(ComspecDosbox, FirstLinkThatMadeNoProgramIsExitStatusTwo) {
  const struct {
    const char* made;  // what the linker made, or empty for nothing
    int status;
    const char* said;  // on the console, or null for no word of the link
  } cases[] = {
      {"", 2, "[TRELK] The link failed: MAIN.EXE was not made.\n"},
      {"MAIN.COM", 0, nullptr},
  };
  for (const auto& c : cases) {
    for (const char* name : {"RAN.LOG", "MAIN.OBJ", "MAIN.EXE", "MAIN.COM"}) fs::remove(work() + "/" + name);
    stand_in("CLIPPER", 0);
    stand_in("PLINK86", 0, c.made);
    const trelk_test::ProgramResult r = run({"proj"});
    EXPECT_EQ(r.status, c.status) << "made " << c.made << "\n"
                                  << r.out << r.err << read_file(top.at("dosbox.log")).value_or("");
    EXPECT_EQ(read_file(work() + "/RAN.LOG").value_or(""), "CLIPPER MAIN -m\r\nPLINK86 @TRELKPER.LNK\r\n");
    if (c.said)
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out.find("The link failed"), std::string::npos) << r.out;
  }
}

// A COMSPEC named CMD.EXE is taken for an NT interpreter, and the marker
// lines are written for one; here it is DOSBox's COMMAND.COM that runs them.
// The lines must hold under its rules as well: a good step raises no marker,
// a failed one does. /K- leaves the link out: only the marker is looked at.
TEST_F(ComspecDosbox, MarkerLinesForNtHoldUnderDosboxCommandCom) {
  fs::create_directories(top.at("nt"));
  fs::copy_file(top.at("comspec.sh"), top.at("nt/CMD.EXE"));
  const struct {
    int compiler_exit;
    int status;
  } cases[] = {{0, 0}, {1, 2}};
  for (const auto& c : cases) {
    fs::remove(work() + "/RAN.LOG");
    fs::remove(work() + "/MAIN.OBJ");
    stand_in("CLIPPER", c.compiler_exit);
    const trelk_test::ProgramResult r = run_with({"proj", "/K-"}, top.at("nt/CMD.EXE"));
    EXPECT_EQ(r.status, c.status) << "compiler exit " << c.compiler_exit << "\n"
                                  << r.out << r.err << read_file(top.at("dosbox.log")).value_or("");
    EXPECT_EQ(read_file(work() + "/RAN.LOG").value_or(""), "CLIPPER MAIN -m\r\n");
    EXPECT_FALSE(fs::exists(work() + "/TKDUMMY.TK$"));
  }
}

}  // namespace
