// The error-marker lines for an NT command interpreter. Under cmd.exe an
// internal command that succeeds (Copy, Erase, Type, Ren, Set) resets
// ERRORLEVEL to 0, where COMMAND.COM leaves it alone; Echo changes it on
// neither. The tests run the batch lines TRELK writes through a small model
// of both rules, and check that the batch file for COMMAND.COM and the
// built-in interpreter stays as it was.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;

// What a batch file did to the error marker and the object files.
struct Effect {
  bool marker = false;
  std::set<std::string> erased;
};

// Runs the lines of a batch file under COMMAND.COM's or cmd.exe's ERRORLEVEL
// rules; every program (the compiler, "cc") ends with compile_exit. Only the
// commands TRELK's compile steps use are modelled.
Effect simulate(const std::string& bat, bool nt_rules, int compile_exit) {
  Effect effect;
  int errorlevel = 0;
  std::istringstream lines(bat);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string command = line;
    if (command.rfind("If ", 0) == 0 || command.rfind("If Not ", 0) == 0) {
      bool negate = command.rfind("If Not ", 0) == 0;
      std::istringstream words(command.substr(negate ? 7 : 3));
      std::string test, number;
      words >> test >> number;
      if (test != "ERRORLEVEL" && test != "eRrOrLeVeL") continue;  // If Exist: no object to move here
      bool holds = errorlevel >= std::stoi(number);
      if (holds == negate) continue;
      std::getline(words >> std::ws, command);
    }
    std::istringstream words(command);
    std::string verb, first, second;
    words >> verb >> first >> second;
    if (verb == "Clipper" || verb == "cc") {
      errorlevel = compile_exit;
    } else if (verb == "Copy") {
      if (second == ".\\TKDUMMY.TK$") effect.marker = true;
      if (nt_rules) errorlevel = 0;
    } else if (verb == "Erase") {
      effect.erased.insert(first);
      if (nt_rules) errorlevel = 0;
    } else if (verb == "Echo" && first.find(">.\\TKDUMMY.TK$") != std::string::npos) {
      effect.marker = true;
    }
  }
  return effect;
}

// A command file whose one source must be compiled, and the object that
// must not survive a failed compile.
struct Project {
  const char* name;
  std::string command_file;
  std::string source;
  std::string object;
};

const Project PROJECTS[] = {
    {"ClipperStep", "FILE MAIN\n", "MAIN.PRG", ".\\MAIN.OBJ"},
    {"ClipperStepWithObjectDirectory", "OBJDIR OBJ\nFILE MAIN\n", "MAIN.PRG", "OBJ\\MAIN.OBJ"},
    {"RuleWithItsOwnErrorlevelLine",
     "EXT .C\nDOS cc -c $F$\nDOS $*$\nDOS If ERRORLEVEL 1 Erase $FN$.OBJ\nENDEXT\nFEXT .C\nFILE MAIN\n", "MAIN.C",
     "MAIN.OBJ"},
};

void PrintTo(const Project& p, std::ostream* os) { *os << p.name; }

// The batch file TRELK writes for a project, for either kind of interpreter.
std::string batch_for(const Project& p, bool nt) {
  MemoryRun run;
  run.os.nt_interpreter = nt;
  run.os.add_directory("OBJ");
  run.os.add_file(p.source, "");
  run.os.add_file("PROJ.TKL", MemoryRun::crlf(p.command_file));
  run.run({"PROJ"});
  EXPECT_TRUE(run.ran) << run.os.console;
  return run.bat;
}

class NtErrorlevel : public ::testing::TestWithParam<Project> {};

TEST_P(NtErrorlevel, AFailedCompileRaisesTheMarkerAndErasesTheObject) {
  const Project& p = GetParam();
  for (bool nt : {false, true}) {
    Effect failed = simulate(batch_for(p, nt), nt, 1);
    EXPECT_TRUE(failed.marker) << (nt ? "cmd.exe" : "COMMAND.COM");
    EXPECT_EQ(failed.erased, std::set<std::string>{p.object}) << (nt ? "cmd.exe" : "COMMAND.COM");
    Effect worked = simulate(batch_for(p, nt), nt, 0);
    EXPECT_FALSE(worked.marker);
    EXPECT_TRUE(worked.erased.empty());
  }
}

TEST_P(NtErrorlevel, OnlyTheMarkerCommandDiffers) {
  const Project& p = GetParam();
  std::string dos = batch_for(p, false);
  const std::string copy = "Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
  EXPECT_NE(dos.find(" 1 " + copy + "\r\n"), std::string::npos) << dos;
  std::string expected_nt = dos;
  for (std::size_t at; (at = expected_nt.find(copy)) != std::string::npos;)
    expected_nt.replace(at, copy.size(), "Echo failed>.\\TKDUMMY.TK$");
  EXPECT_EQ(batch_for(p, true), expected_nt);
}

INSTANTIATE_TEST_SUITE_P(Steps, NtErrorlevel, ::testing::ValuesIn(PROJECTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
