// The exit status of a run whose batch file ran: 2 when a compile step
// raised the error marker or the link failed, 0 when the build succeeded;
// with the built-in interpreter and with a COMSPEC interpreter alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

using trelk_e2e::Scratch;

// "comp NAME.C" fails with exit code 1 when the source holds BROKEN, with 2
// when it holds WARN (a level the rule below lets pass), else makes OBJ/NAME.OBJ.
const char* const COMPILER =
    "#!/bin/sh\n"
    "grep -q BROKEN \"$1\" && { echo \"error in $1\"; exit 1; }\n"
    "name=$(basename \"$1\" .C)\n"
    "echo \"$name\" > \"OBJ/$name.OBJ\"\n"
    "grep -q WARN \"$1\" && exit 2\n"
    "exit 0\n";

// "lnk @TRELKPER.LNK" fails when a file NOLINK exists, else writes PROG.
const char* const LINKER =
    "#!/bin/sh\n"
    "[ -f NOLINK ] && { echo 'link failed'; exit 1; }\n"
    "echo linked > PROG\n";

struct Project : Scratch {
  explicit Project(const std::string& rule_level = "") {
    write("bin/comp", COMPILER);
    write("bin/lnk", LINKER);
    trelk_e2e::fs::permissions(work / "bin/comp", trelk_e2e::fs::perms::owner_all);
    trelk_e2e::fs::permissions(work / "bin/lnk", trelk_e2e::fs::perms::owner_all);
    env.erase("COMSPEC");
    env["PATH"] = (work / "bin").string() + ":/usr/bin:/bin";
    write_text("PROJ.TKL", "LINKER lnk @$F$\nOUTPUT PROG\nOBJDIR OBJ\nFEXT .C\n"
                           "EXT .C\nDOS comp $F$\nDOS $*" + rule_level + "$\nENDEXT\n"
                           "FILE A,B,C,D,E,F\n");
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) write(std::string(name) + ".C", "fine\n");
    trelk_e2e::fs::create_directories(work / "OBJ");
  }
};

TEST(ExitStatus, BuiltInInterpreter) {
  struct Case {
    const char* label;
    const char* broken;       // the source made to fail, or null
    bool link_fails;
    std::vector<std::string> args;
    const char* jobs;         // TRELK_JOBS, or null
    int status;
  };
  const std::vector<Case> cases = {
      {"built", nullptr, false, {"proj"}, nullptr, 0},
      {"compile failed", "C", false, {"proj"}, nullptr, 2},
      {"last compile failed, nothing linked", "F", false, {"proj", "/K-"}, nullptr, 2},
      {"first compile failed, the later ones worked", "A", false, {"proj", "/K-"}, nullptr, 2},
      {"link failed", nullptr, true, {"proj"}, nullptr, 2},
      {"compile failed with parallel jobs", "D", false, {"proj"}, "4", 2},
      {"link failed with parallel jobs", nullptr, true, {"proj"}, "4", 2},
      {"built with parallel jobs", nullptr, false, {"proj"}, "4", 0},
  };
  for (const Case& c : cases) {
    Project p;
    if (c.broken) p.write(std::string(c.broken) + ".C", "BROKEN\n");
    if (c.link_fails) p.write("NOLINK", "");
    if (c.jobs) p.env["TRELK_JOBS"] = c.jobs;
    const auto r = p.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("PROJ.TKL("), std::string::npos) << c.label << "\n" << r.out;
    EXPECT_FALSE(p.exists("TKDUMMY.TK$")) << c.label;
  }
}

// A run whose messages file cannot be written (here a directory stands in
// TRELK.OUT's place, as an unwritable one would) ran no compiler and no
// linker: that is a failed build, serial and parallel alike.
TEST(ExitStatus, UnwritableMessagesFileFailsTheBuild) {
  for (const char* jobs : {"1", "4"}) {
    Project p;
    p.env["TRELK_JOBS"] = jobs;
    trelk_e2e::fs::create_directory(p.work / "TRELK.OUT");
    const auto r = p.run({"proj"});
    EXPECT_EQ(r.status, 2) << "jobs " << jobs << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find("File creation error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERRORS FOUND DURING COMPILATION"), std::string::npos) << r.out;
    EXPECT_FALSE(p.exists("OBJ/A.OBJ")) << "jobs " << jobs;
    EXPECT_FALSE(p.exists("PROG")) << "jobs " << jobs;
    EXPECT_FALSE(p.exists("TKDUMMY.TK$")) << "jobs " << jobs;
  }
}

// An exit code that the rule's $*n$ level lets pass is no failure, also
// when it is the last one the batch file saw.
TEST(ExitStatus, LevelsBelowTheRuleAreNoFailure) {
  Project p("3");
  p.write("F.C", "WARN\n");
  auto r = p.run({"proj", "/K-"});
  EXPECT_EQ(r.status, 0) << r.out;
  Project linked("3");
  linked.write("F.C", "WARN\n");
  r = linked.run({"proj"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(linked.read("PROG"), "linked\n");
}

// A marker left by a run that was cut short tells nothing of this run: it is
// removed before the batch file runs, which then links and reports no errors.
TEST(ExitStatus, LeftoverMarkerIsNotTakenForThisRunsFailure) {
  Project p;
  p.write("TKDUMMY.TK$", "dummy file\r\n");
  const auto r = p.run({"proj"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ERRORS FOUND DURING COMPILATION"), std::string::npos) << r.out;
  EXPECT_TRUE(p.exists("PROG"));
  EXPECT_FALSE(p.exists("TKDUMMY.TK$"));
}

// A COMSPEC interpreter is another process, which may answer 0 whatever the
// batch file did. Stand-ins for what such an interpreter does with the batch
// file: raise and erase the marker; write the program or not; answer a code.
TEST(ExitStatus, ComspecInterpreter) {
  enum Before { NONE, OLD, JUST_NOW };  // PROG before the run: none, an hour old, just written
  struct Case {
    const char* label;
    std::string script;  // the interpreter's body
    Before program_before;
    int status;
  };
  const std::string raise = "cp TKDUMM.TK\\$ TKDUMMY.TK\\$\nrm TKDUMMY.TK\\$\n";
  const std::vector<Case> cases = {
      {"built", "echo linked > PROG\nexit 0\n", OLD, 0},
      // Within one two-second DOS stamp: the host's finer time tells.
      {"built again at once", "echo linked again > PROG\nexit 0\n", JUST_NOW, 0},
      {"first build", "echo linked > PROG\nexit 0\n", NONE, 0},
      {"compile failed, answers 0", raise + "exit 0\n", NONE, 2},
      {"marker moved into place", "cp TKDUMM.TK\\$ x.tmp\nmv x.tmp TKDUMMY.TK\\$\nrm TKDUMMY.TK\\$\nexit 0\n", NONE, 2},
      {"link failed, answers 1", "exit 1\n", NONE, 2},
      {"link failed, answers 0, old program left", "exit 0\n", OLD, 2},
  };
  for (const Case& c : cases) {
    Project p;
    p.write("comspec.sh", "#!/bin/sh\n" + c.script);
    trelk_e2e::fs::permissions(p.work / "comspec.sh", trelk_e2e::fs::perms::owner_all);
    p.env["COMSPEC"] = (p.work / "comspec.sh").string();
    if (c.program_before != NONE) p.write("PROG", "old\n");
    if (c.program_before == OLD) p.set_age("PROG", 60);
    const auto r = p.run({"proj"});
    EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.out << r.err;
  }
}

// A failed link is said by TRELK: the batch file itself shows only what the
// linker wrote, often into TRELK.OUT. A failed compile (no link ran) and a
// good build say nothing of the kind.
TEST(ExitStatus, AFailedLinkIsSaid) {
  struct Case {
    const char* label;
    const char* comspec;  // the body of a COMSPEC interpreter, or null for the built-in one
    bool link_fails, compile_fails, old_program;
    const char* jobs;
    const char* said;  // the line on the console, or null for none
  };
  const std::vector<Case> cases = {
      {"built-in", nullptr, true, false, false, nullptr, "[TRELK] The link failed (exit status 1).\n"},
      {"built-in, parallel jobs", nullptr, true, false, false, "4", "[TRELK] The link failed (exit status 1).\n"},
      {"COMSPEC answers 3", "exit 3\n", false, false, false, nullptr, "[TRELK] The link failed (exit status 3).\n"},
      {"COMSPEC answers 0, old program left", "exit 0\n", false, false, true, nullptr,
       "[TRELK] The link failed: PROG was not written again.\n"},
      {"built", nullptr, false, false, false, nullptr, nullptr},
      {"compile failed, no link", nullptr, false, true, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Project p;
    if (c.comspec) {
      p.write("comspec.sh", std::string("#!/bin/sh\n") + c.comspec);
      trelk_e2e::fs::permissions(p.work / "comspec.sh", trelk_e2e::fs::perms::owner_all);
      p.env["COMSPEC"] = (p.work / "comspec.sh").string();
    }
    if (c.link_fails) p.write("NOLINK", "");
    if (c.compile_fails) p.write("B.C", "BROKEN\n");
    if (c.old_program) {
      p.write("PROG", "old\n");
      p.set_age("PROG", 60);
    }
    if (c.jobs) p.env["TRELK_JOBS"] = c.jobs;
    const auto r = p.run({"proj"});
    EXPECT_EQ(r.status, c.said || c.compile_fails ? 2 : 0) << c.label << "\n" << r.out << r.err;
    if (c.said)
      EXPECT_NE(r.out.find(c.said), std::string::npos) << c.label << "\n" << r.out;
    else
      EXPECT_EQ(r.out.find("The link failed"), std::string::npos) << c.label << "\n" << r.out;
  }
}

// A first link that failed is seen under every interpreter: the built-in
// one by the linker's exit code, a COMSPEC one (which answers 0 whatever its
// programs did) by the program file that the link did not make, or did not
// write again. The COMSPEC stand-ins run the batch file's compile and link
// lines, as COMMAND.COM and cmd.exe would, and answer 0.
TEST(ExitStatus, AFailedLinkIsSeenUnderEveryInterpreter) {
  enum Interpreter { BUILT_IN, COMMAND_COM, CMD_EXE };
  enum Outcome { FIRST_LINK_FAILS, LINK_WORKS, OLD_PROGRAM_KEPT };
  const std::string runner =
      "#!/bin/sh\n"
      "tr -d '\\r' < TRELKPER.BAT | while read -r program argument rest; do\n"
      "  case \"$program\" in comp) comp \"$argument\" > /dev/null ;; LNK) lnk \"$argument\" > /dev/null ;; esac\n"
      "done\n"
      "exit 0\n";
  struct Case {
    Interpreter interpreter;
    Outcome outcome;
    int status;
    const char* said;  // the link's line on the console, or null for none
  };
  const std::vector<Case> cases = {
      {BUILT_IN, FIRST_LINK_FAILS, 2, "[TRELK] The link failed (exit status 1).\n"},
      {BUILT_IN, LINK_WORKS, 0, nullptr},
      {BUILT_IN, OLD_PROGRAM_KEPT, 2, "[TRELK] The link failed (exit status 1).\n"},
      {COMMAND_COM, FIRST_LINK_FAILS, 2, "[TRELK] The link failed: PROG.EXE was not made.\n"},
      {COMMAND_COM, LINK_WORKS, 0, nullptr},
      {COMMAND_COM, OLD_PROGRAM_KEPT, 2, "[TRELK] The link failed: PROG was not written again.\n"},
      {CMD_EXE, FIRST_LINK_FAILS, 2, "[TRELK] The link failed: PROG.EXE was not made.\n"},
      {CMD_EXE, LINK_WORKS, 0, nullptr},
      {CMD_EXE, OLD_PROGRAM_KEPT, 2, "[TRELK] The link failed: PROG was not written again.\n"},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.interpreter == BUILT_IN ? "built-in" : c.interpreter == COMMAND_COM ? "COMMAND.COM" : "cmd.exe") +
        (c.outcome == FIRST_LINK_FAILS ? ", first link fails" : c.outcome == LINK_WORKS ? ", link works" : ", old program kept");
    Project p;
    if (c.interpreter != BUILT_IN) {
      const std::string name = c.interpreter == COMMAND_COM ? "comspec/COMMAND.COM" : "comspec/CMD.EXE";
      p.write(name, runner);
      trelk_e2e::fs::permissions(p.work / name, trelk_e2e::fs::perms::owner_all);
      p.env["COMSPEC"] = (p.work / name).string();
    }
    if (c.outcome != LINK_WORKS) p.write("NOLINK", "");
    if (c.outcome == OLD_PROGRAM_KEPT) {
      p.write("PROG", "old\n");
      p.set_age("PROG", 60);
    }
    const auto r = p.run({"proj"});
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.out << r.err;
    // Every source was compiled, whoever ran the batch file.
    for (const char* name : {"A", "F"}) EXPECT_TRUE(p.exists(std::string("OBJ/") + name + ".OBJ")) << label;
    if (c.said)
      EXPECT_NE(r.out.find(c.said), std::string::npos) << label << "\n" << r.out;
    else
      EXPECT_EQ(r.out.find("The link failed"), std::string::npos) << label << "\n" << r.out;
    EXPECT_EQ(p.exists("PROG"), c.outcome != FIRST_LINK_FAILS) << label;
  }
}

}  // namespace
