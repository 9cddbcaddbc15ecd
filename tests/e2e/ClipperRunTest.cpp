// A Clipper program built by the built trelk through its own command
// interpreter, with stand-ins for the compiler and the linker: what the
// batch file does when it runs, over a series of runs of one project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
using Names = std::vector<std::string>;

// "Clipper NAME -m [switches]" compiles NAME.PRG, "Clipper @NAME [switches]"
// the sources listed in NAME.CLP; the object goes to the -o directory. A
// source holding the word BROKEN fails with exit code 1. Each group member
// must have been copied into the current directory before the compile.
const char* const FAKE_CLIPPER =
    "#!/bin/sh\n"
    "src=\"$1\"; shift; out=.\n"
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
    "case \"$src\" in\n"
    "  @*) name=\"${src#@}\"; files=$(tr -d '\\r' < \"$name.CLP\" | tr '\\\\' '/')\n"
    "      for f in $files; do [ -f \"${f##*/}\" ] || { echo \"$name: ${f##*/} not copied\"; exit 1; }; done ;;\n"
    "  *) name=\"$src\"; files=\"$src.PRG\" ;;\n"
    "esac\n"
    "for f in $files; do\n"
    "  [ -f \"$f\" ] || { echo \"$name: no $f\"; exit 1; }\n"
    "  if grep -q BROKEN \"$f\"; then echo \"$name: error in $f\"; exit 1; fi\n"
    "done\n"
    "echo \"$name\" > \"$out/$name.OBJ\"\n"
    "echo \"compiled $name\"\n";

// "PLINK86 @TRELKPER.LNK": every FILE line must name an existing object; the
// program (named by OUTPUT) lists the objects' contents.
const char* const FAKE_PLINK86 =
    "#!/bin/sh\n"
    "script=\"${1#@}\"; exe=\"\"; objects=\"\"\n"
    "for line in $(tr -d '\\r' < \"$script\" | tr ' \\\\' '=/'); do\n"
    "  case \"$line\" in\n"
    "    FILE=*) f=\"${line#FILE=}\"; [ -f \"$f\" ] || { echo \"missing $f\"; exit 1; }; objects=\"$objects $f\" ;;\n"
    "    OUTPUT=*) exe=\"${line#OUTPUT=}\" ;;\n"
    "  esac\n"
    "done\n"
    "cat $objects > \"$exe\"\n"
    "echo \"linked $exe\"\n";

const char* const COMMAND_FILE =
    "LINKER PLINK86 @$F$\n"
    "OBJDIR OBJ\n"
    "FPATH SRC\n"
    "FILE MAIN\n"
    "{FILE UTIL\n"
    "INC DEFS\n"
    "}\n"
    "CLP APP\n"
    "FILE A,B\n"
    "ENDCLP\n"
    "OUTPUT PROG.EXE\n";

struct ClipperProject : Scratch {
  ClipperProject() {
    write("bin/Clipper", FAKE_CLIPPER);
    write("bin/PLINK86", FAKE_PLINK86);
    trelk_e2e::fs::permissions(work / "bin/Clipper", trelk_e2e::fs::perms::owner_all);
    trelk_e2e::fs::permissions(work / "bin/PLINK86", trelk_e2e::fs::perms::owner_all);
    // No COMSPEC and no command.com on PATH: trelk runs the batch file itself.
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL", COMMAND_FILE);
    write("MAIN.PRG", "main\n");
    write("UTIL.PRG", "util\n");
    write("DEFS.H", "defs\n");
    write("A.PRG", "a\n");
    write("SRC/B.PRG", "b\n");
    trelk_e2e::fs::create_directories(work / "OBJ");
    for (const char* name : {"PROJ.TKL", "MAIN.PRG", "UTIL.PRG", "DEFS.H", "A.PRG", "SRC/B.PRG"}) set_age(name, 60);
  }
  std::string out_file() const { return read("TRELK.OUT").value_or("<none>"); }
};

const Names PROJECT_FILES = {"A.PRG",    "DEFS.H",          "MAIN.PRG",        "OBJ/APP.OBJ", "OBJ/MAIN.OBJ",
                             "OBJ/UTIL.OBJ", "PROG.EXE",    "PROJ.TKL",        "SRC/B.PRG",   "TRELK.OUT",
                             "UTIL.PRG", "bin/Clipper",     "bin/PLINK86"};

TEST(ClipperRun, BuildsRebuildsWhatChangedAndStopsAtAFailedCompile) {
  ClipperProject p;

  // First run: every source compiled, the group after its outside member was
  // copied in, then the link; the copy and the CLP files are gone afterwards.
  auto r = p.run({"proj"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("PROJ.TKL("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ERRORS FOUND"), std::string::npos) << r.out;
  EXPECT_EQ(p.out_file(), "compiled MAIN\ncompiled UTIL\ncompiled APP\nlinked PROG.EXE\n");
  EXPECT_EQ(p.read("PROG.EXE"), "MAIN\nUTIL\nAPP\n");
  EXPECT_EQ(p.files(), PROJECT_FILES);

  // Nothing changed: only the link.
  for (const char* name : {"OBJ/MAIN.OBJ", "OBJ/UTIL.OBJ", "OBJ/APP.OBJ"}) p.set_age(name, 30);
  r = p.run({"proj"});
  EXPECT_NE(r.out.find("\nNothing needed compiling.\n"), std::string::npos) << r.out;
  EXPECT_EQ(p.out_file(), "linked PROG.EXE\n");
  EXPECT_EQ(p.files(), PROJECT_FILES);

  // An include file newer than its source's object: that source alone.
  p.set_age("DEFS.H", 10);
  r = p.run({"proj"});
  EXPECT_EQ(r.out.find("Nothing needed compiling."), std::string::npos) << r.out;
  EXPECT_EQ(p.out_file(), "compiled UTIL\nlinked PROG.EXE\n");

  // A group member changed and /K-: the group is compiled, nothing linked.
  for (const char* name : {"OBJ/MAIN.OBJ", "OBJ/UTIL.OBJ", "OBJ/APP.OBJ"}) p.set_age(name, 5);
  p.write("SRC/B.PRG", "b2\n");
  r = p.run({"proj", "/K-"});
  EXPECT_EQ(p.out_file(), "compiled APP\n");
  EXPECT_EQ(p.files(), PROJECT_FILES);

  // A compile that fails: its object is erased, the link is skipped, the
  // errors line shows, the error marker is gone and the exit status says 2.
  trelk_e2e::fs::remove(p.work / "PROG.EXE");
  p.write("MAIN.PRG", "BROKEN\n");
  r = p.run({"proj"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("*********** ERRORS FOUND DURING COMPILATION *********"), std::string::npos) << r.out;
  EXPECT_EQ(p.out_file(), "MAIN: error in MAIN.PRG\n");
  Names left = PROJECT_FILES;
  std::erase(left, "OBJ/MAIN.OBJ");
  std::erase(left, "PROG.EXE");
  EXPECT_EQ(p.files(), left);
}

}  // namespace
