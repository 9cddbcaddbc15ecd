// The built trelk, with the built-in interpreter run one step at a time and
// with TRELK_JOBS, after a compile step that failed half way: its compiler
// wrote part of the object and ended with an error. The next run, the
// sources unchanged, must not trust that object: it compiles the source
// again, for a rule, a block, a CLP group and the Clipper step, and that
// source alone: the interpreter tells which step failed.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
namespace fs = trelk_e2e::fs;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "comp SOURCE OBJECT": writes half the object, then fails on a source that
// holds BROKEN, else finishes it.
const char* const COMP =
    "#!/bin/sh\n"
    "printf 'half ' > \"$2\"\n"
    "if grep -q BROKEN \"$1\"; then echo \"error in $1\"; exit 1; fi\n"
    "echo \"whole $1\" > \"$2\"\n";

// "Clipper NAME -m -oDIR" or "Clipper @NAME ...": the same for a source or
// the members of a group.
const char* const CLIPPER =
    "#!/bin/sh\n"
    "src=\"$1\"; shift; out=.\n"
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
    "case \"$src\" in\n"
    "  @*) name=\"${src#@}\"; files=$(tr -d '\\r' < \"$name.CLP\") ;;\n"
    "  *) name=\"$src\"; files=\"$src.PRG\" ;;\n"
    "esac\n"
    "printf 'half ' > \"$out/$name.OBJ\"\n"
    "for f in $files; do grep -q BROKEN \"$f\" && { echo \"error in $f\"; exit 1; }; done\n"
    "echo \"whole $name\" > \"$out/$name.OBJ\"\n";

// "PLINK86 @LINKFILE": a linker that takes whatever objects it is given.
const char* const PLINK86 =
    "#!/bin/sh\n"
    "objects=$(tr -d '\\r' < \"${1#@}\" | sed -n 's/^FILE //p' | tr '\\\\' '/')\n"
    "cat $objects > PROG.EXE\n"
    "echo linked\n";

struct Kind {
  const char* label;
  const char* command_file;
  const char* bad_source;  // the source that fails, and whose compile must come again
  const char* banner;      // the banner of its step
  const char* good_source;
};

const Kind KINDS[] = {
    {"rule", "FEXT .C\nEXT .C\nDOS comp $F$ OBJ\\$FN$.OBJ\nDOS $*$\nENDEXT\nFILE GOOD,BAD\n", "BAD.C",
     "Compiling: BAD.C", "GOOD.C"},
    {"block",
     "FEXT .C\n{FILE GOOD\nDOS comp $F$ OBJ\\$FN$.OBJ\nDOS $*$\n}\n{FILE BAD\nDOS comp $F$ OBJ\\$FN$.OBJ\nDOS $*$\n}\n",
     "BAD.C", "Compiling: BAD.C", "GOOD.C"},
    {"Clipper step", "FILE GOOD,BAD\n", "BAD.PRG", "Compiling: BAD.PRG", "GOOD.PRG"},
    {"CLP group", "FILE GOOD\nCLP GRP\nFILE BAD\nENDCLP\n", "BAD.PRG", "Compiling: .\\GRP.CLP", "GOOD.PRG"},
};

struct Project : Scratch {
  Project(const Kind& kind, const char* jobs) {
    for (const auto& [name, script] :
         std::map<std::string, const char*>{{"bin/comp", COMP}, {"bin/Clipper", CLIPPER}, {"bin/PLINK86", PLINK86}}) {
      write(name, script);
      fs::permissions(work / name, fs::perms::owner_all);
    }
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    if (jobs != nullptr) env["TRELK_JOBS"] = jobs;
    write_text("PROJ.TKL", std::string("LINKER PLINK86 @$F$\nOBJDIR OBJ\nOUTPUT PROG.EXE\n") + kind.command_file);
    write(kind.good_source, "good\n");
    write(kind.bad_source, "BROKEN\n");
    fs::create_directories(work / "OBJ");
    set_age(kind.good_source, 60);
    set_age(kind.bad_source, 60);
  }
};

TEST(FailedStepRun, TheNextRunCompilesAFailedStepAgain) {
  for (const Kind& kind : KINDS) {
    for (const char* jobs : {static_cast<const char*>(nullptr), "4"}) {
      SCOPED_TRACE(std::string(kind.label) + (jobs ? ", TRELK_JOBS=4" : ", one step at a time"));
      Project p(kind, jobs);
      const auto first = p.run({"PROJ"});
      EXPECT_EQ(first.status, 2) << first.out;
      EXPECT_TRUE(contains(first.out, "ERRORS FOUND DURING COMPILATION")) << first.out;
      EXPECT_FALSE(p.exists("PROG.EXE"));

      // Unchanged: still broken, compiled again, never linked.
      const auto second = p.run({"PROJ"});
      EXPECT_EQ(second.status, 2) << second.out;
      EXPECT_TRUE(contains(second.out, kind.banner)) << second.out;
      // The built-in interpreter told which step failed: the good one is not done again.
      EXPECT_FALSE(contains(second.out, std::string("Compiling: ") + kind.good_source)) << second.out;
      EXPECT_FALSE(contains(second.out, "Nothing needed compiling.")) << second.out;
      EXPECT_FALSE(p.exists("PROG.EXE")) << second.out;

      // Mended (its stamp kept, as a restored file's is): compiled and linked.
      p.write(kind.bad_source, "mended\n");
      p.set_age(kind.bad_source, 60);
      const auto third = p.run({"PROJ"});
      EXPECT_EQ(third.status, 0) << third.out;
      EXPECT_TRUE(contains(third.out, kind.banner)) << third.out;
      EXPECT_FALSE(contains(p.read("PROG.EXE").value_or("half"), "half")) << third.out;
      EXPECT_FALSE(p.exists("TRELK.JNL"));

      const auto fourth = p.run({"PROJ"});
      EXPECT_EQ(fourth.status, 0) << fourth.out;
      EXPECT_TRUE(contains(fourth.out, "Nothing needed compiling.")) << fourth.out;
    }
  }
}

// A directory named like the marker would take the failed step's copy
// inside it, where the batch file's tests never look: the run stops first.
TEST(FailedStepRun, ADirectoryInThePlaceOfTheMarkerStopsTheRun) {
  Project p(KINDS[0], nullptr);
  fs::create_directories(p.work / "TKDUMMY.TK$");
  const auto r = p.run({"PROJ"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "[TRELK] Unable to make the error marker TKDUMMY.TK$")) << r.out;
  EXPECT_FALSE(p.exists("OBJ/BAD.OBJ"));
  EXPECT_TRUE(fs::is_directory(p.work / "TKDUMMY.TK$"));
}

// A rule that starts a batch program without CALL: as on DOS the batch
// file ends with it, after the first compile. TRELK warns when it plans,
// and the run that ends so is a failed build, whose unfinished step the
// next run does again.
TEST(FailedStepRun, ABatchProgramWithoutCallFailsTheBuild) {
  Project p(KINDS[0], nullptr);
  p.write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nOUTPUT PROG.EXE\nFEXT .C\n"
                           "EXT .C\nDOS CC.BAT $F$ OBJ\\$FN$.OBJ\nDOS $*$\nENDEXT\nFILE GOOD,BAD\n");
  p.write_text("CC.BAT", "comp %1 %2\n");
  p.write("BAD.C", "good too\n");
  p.set_age("BAD.C", 60);
  const auto r = p.run({"PROJ"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(contains(r.err, "CC.BAT is started without CALL")) << r.err;
  EXPECT_TRUE(contains(r.out, "[TRELK] The batch file ended before its compile steps were done")) << r.out;
  EXPECT_FALSE(p.exists("PROG.EXE"));
  EXPECT_FALSE(p.exists("OBJ/BAD.OBJ"));

  p.write_text("PROJ.TKL", "LINKER PLINK86 @$F$\nOBJDIR OBJ\nOUTPUT PROG.EXE\nFEXT .C\n"
                           "EXT .C\nDOS CALL CC.BAT $F$ OBJ\\$FN$.OBJ\nDOS $*$\nENDEXT\nFILE GOOD,BAD\n");
  const auto next = p.run({"PROJ"});
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_TRUE(contains(next.out, "Compiling: GOOD.C")) << next.out;
  EXPECT_TRUE(p.exists("PROG.EXE"));
}

}  // namespace
