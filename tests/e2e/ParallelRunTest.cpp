// The built trelk with TRELK_JOBS against the same project built serially:
// a failing compile, a CLP group with a member copied in, a rule, a block
// and Clipper steps. The batch file, the console output, TRELK.OUT, the exit
// status and every file left must be the same; and the steps do overlap.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;
namespace fs = trelk_e2e::fs;

// "Clipper NAME -m ..." or "Clipper @NAME ...": each source may hold "wait S"
// (seconds before it is done) or BROKEN (fails). Members of a group must have
// been copied in. The object goes to -o. MAIN's compile keeps a copy of the
// batch file being run.
const char* const CLIPPER =
    "#!/bin/sh\n"
    "src=\"$1\"; shift; out=.\n"
    "[ \"$src\" = MAIN ] && cp TRELKPER.BAT BAT.SEEN\n"
    "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
    "case \"$src\" in\n"
    "  @*) name=\"${src#@}\"; files=$(tr -d '\\r' < \"$name.CLP\" | tr '\\\\' '/')\n"
    "      for f in $files; do [ -f \"${f##*/}\" ] || { echo \"$name: ${f##*/} not copied\"; exit 1; }; done ;;\n"
    "  *) name=\"$src\"; files=\"$src.PRG\" ;;\n"
    "esac\n"
    "for f in $files; do\n"
    "  w=$(sed -n 's/^wait //p' \"$f\"); [ -n \"$w\" ] && sleep \"$w\"\n"
    "  if grep -q BROKEN \"$f\"; then echo \"$name: error in $f\"; echo \"$name failed\" >&2; exit 1; fi\n"
    "done\n"
    "echo \"$name\" > \"$out/$name.OBJ\"\n"
    "echo \"compiled $name\"\n";

// "ccx SOURCE OBJECT": the rule's compiler; waits as Clipper does, warns on standard error.
const char* const CCX =
    "#!/bin/sh\n"
    "w=$(sed -n 's/^wait //p' \"$1\"); [ -n \"$w\" ] && sleep \"$w\"\n"
    "echo \"ccx: warning in $1\" >&2\n"
    "echo \"$1\" > \"$2\"\n"
    "echo \"ccx compiled $1\"\n";

const char* const PLINK86 =
    "#!/bin/sh\n"
    "script=\"${1#@}\"; exe=\"\"; objects=\"\"\n"
    "for line in $(tr -d '\\r' < \"$script\" | tr ' \\\\' '=/'); do\n"
    "  case \"$line\" in\n"
    "    FILE=*) objects=\"$objects ${line#FILE=}\" ;;\n"
    "    OUTPUT=*) exe=\"${line#OUTPUT=}\" ;;\n"
    "  esac\n"
    "done\n"
    "cat $objects > \"$exe\"\n"
    "echo \"linked $exe\"\n";

const char* const COMMAND_FILE =
    "LINKER PLINK86 @$F$\n"
    "OBJDIR OBJ\n"
    "FPATH SRC\n"
    "EXT .C\n"
    "DOS ccx $F$ OBJ\\$FN$.OBJ\n"
    "DOS $*$\n"
    "ENDEXT\n"
    "FILE MAIN,UTIL\n"
    "FILE FAST.C,SLOW.C\n"
    "CLP APP\n"
    "FILE A,B\n"
    "ENDCLP\n"
    "{FILE LAST\n"
    "DOS Clipper LAST -m -oOBJ\n"
    "DOS $*$\n"
    "}\n"
    "OUTPUT PROG.EXE\n";

struct Project : Scratch {
  explicit Project(const char* jobs) {
    for (const auto& [name, script] : std::map<std::string, const char*>{
             {"bin/Clipper", CLIPPER}, {"bin/ccx", CCX}, {"bin/PLINK86", PLINK86}}) {
      write(name, script);
      fs::permissions(work / name, fs::perms::owner_all);
    }
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    if (jobs != nullptr) env["TRELK_JOBS"] = jobs;
    write_text("PROJ.TKL", COMMAND_FILE);
    write("MAIN.PRG", "wait 0.3\n");
    write("UTIL.PRG", "util\n");
    write("SRC/FAST.C", "fast\n");
    write("SRC/SLOW.C", "wait 0.2\n");
    write("A.PRG", "wait 0.1\n");
    write("SRC/B.PRG", "b\n");
    write("LAST.PRG", "last\n");
    fs::create_directories(work / "OBJ");
    for (const char* name : {"PROJ.TKL", "MAIN.PRG", "UTIL.PRG", "SRC/FAST.C", "SRC/SLOW.C", "A.PRG", "SRC/B.PRG",
                             "LAST.PRG"})
      set_age(name, 60);
  }
  // Standard output or error with the directory's own path put as {DIR}.
  std::string plain(std::string text) const {
    const std::string here = work.string();
    for (std::size_t at; (at = text.find(here)) != std::string::npos;) text.replace(at, here.size(), "{DIR}");
    return text;
  }
  // Every file left under work with its bytes.
  std::map<std::string, std::string> left() const {
    std::map<std::string, std::string> out;
    for (const std::string& name : files()) out[name] = read(name).value_or("<unreadable>");
    return out;
  }
};

// Both runs of one project state; the serial one is returned for further checks.
void expect_same(Project& serial, Project& parallel, const trelk_e2e::RunResult& s, const trelk_e2e::RunResult& p) {
  EXPECT_EQ(p.status, s.status);
  EXPECT_EQ(parallel.plain(p.out), serial.plain(s.out));
  EXPECT_EQ(parallel.plain(p.err), serial.plain(s.err));
  EXPECT_EQ(parallel.left(), serial.left());
}

TEST(ParallelRun, SameAsASerialRunWithAFailingCompileAGroupAndARule) {
  Project serial(nullptr);
  Project parallel("4");
  // A clean build; then one that fails in UTIL, while the others compile.
  auto s = serial.run({"proj"});
  auto p = parallel.run({"proj"});
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_EQ(serial.read("TRELK.OUT"),
            "compiled MAIN\ncompiled UTIL\nccx compiled SRC/FAST.C\nccx compiled SRC/SLOW.C\ncompiled APP\n"
            "compiled LAST\nlinked PROG.EXE\n");
  EXPECT_EQ(s.err, "ccx: warning in SRC/FAST.C\nccx: warning in SRC/SLOW.C\n");
  expect_same(serial, parallel, s, p);
  EXPECT_TRUE(serial.exists("BAT.SEEN"));

  for (Project* project : {&serial, &parallel}) {
    project->write("UTIL.PRG", "BROKEN\n");
    project->write("SRC/B.PRG", "b2\n");
    fs::remove(project->work / "BAT.SEEN");
    for (const auto& entry : fs::directory_iterator(project->work / "OBJ"))
      project->set_age("OBJ/" + entry.path().filename().string(), 30);
    for (const char* name : {"MAIN.PRG", "SRC/FAST.C", "SRC/SLOW.C"}) project->set_age(name, 10);
  }
  s = serial.run({"proj"});
  p = parallel.run({"proj"});
  EXPECT_EQ(s.status, 2) << s.out;
  EXPECT_NE(s.out.find("ERRORS FOUND DURING COMPILATION"), std::string::npos) << s.out;
  EXPECT_EQ(serial.read("TRELK.OUT").value_or("").find("linked"), std::string::npos);
  EXPECT_EQ(s.err, "UTIL failed\nccx: warning in SRC/FAST.C\nccx: warning in SRC/SLOW.C\n");
  EXPECT_EQ(serial.read("TRELK.OUT"), "compiled MAIN\nUTIL: error in UTIL.PRG\nccx compiled SRC/FAST.C\n"
                                      "ccx compiled SRC/SLOW.C\ncompiled APP\n");
  expect_same(serial, parallel, s, p);
}

TEST(ParallelRun, TheBuiltTrelksStepsRunAtTheSameTime) {
  // Each compile waits for the other one to have started: one at a time, the first would give up.
  Scratch p;
  p.write("bin/meet",
          "#!/bin/sh\n: > \"$1.HERE\"\nother=ONE; [ \"$1\" = ONE ] && other=TWO\nn=0\n"
          "while [ ! -e \"$other.HERE\" ]; do n=$((n+1)); [ $n -gt 400 ] && exit 1; sleep 0.05; done\n"
          ": > \"$1.OBJ\"\n");
  fs::permissions(p.work / "bin/meet", fs::perms::owner_all);
  p.env.erase("COMSPEC");
  p.env["PATH"] = (p.work / "bin").string() + ":/usr/bin:/bin";
  p.env["TRELK_JOBS"] = "2";
  p.write_text("PROJ.TKL", "LINKER LINK\nFEXT .C\nEXT .C\nDOS meet $FN$\nDOS $*$\nENDEXT\nFILE ONE,TWO\n");
  p.write("ONE.C", "");
  p.write("TWO.C", "");
  auto r = p.run({"proj", "/K-"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(p.exists("ONE.OBJ"));
  EXPECT_TRUE(p.exists("TWO.OBJ"));
}

}  // namespace
