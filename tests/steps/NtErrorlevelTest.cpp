// The error-marker lines for an NT command interpreter. Under cmd.exe an
// internal command that succeeds (Copy, Erase, Type, Ren, Set) resets
// ERRORLEVEL to 0, where COMMAND.COM leaves it alone; Echo, Goto and labels
// change it on neither. COMMAND.COM, for its part, opens a line's
// redirection before it tests the line's If. The tests run the batch lines
// TRELK writes through a small model of both rules, and check that the batch
// file for COMMAND.COM and the built-in interpreter stays as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;

// What a batch file did to the error marker and the object files.
struct Effect {
  bool marker = false;
  std::set<std::string> erased;
};

// A label as COMMAND.COM compares it: its first 8 characters, upper-cased.
std::string label_key(std::string label) {
  label = label.substr(0, 8);
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label;
}

// Runs the lines of a batch file under COMMAND.COM's or cmd.exe's ERRORLEVEL
// rules; every program (the compiler, "cc") ends with compile_exit. Only the
// commands TRELK's compile steps use are modelled.
Effect simulate(const std::string& bat, bool nt_rules, int compile_exit) {
  Effect effect;
  int errorlevel = 0;
  std::vector<std::string> lines;
  std::istringstream text(bat);
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::size_t budget = 100 * lines.size();  // a jump back to a label used twice would loop
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (budget-- == 0) {
      ADD_FAILURE() << "the batch file does not end:\n" << bat;
      break;
    }
    std::string command = lines[at];
    if (!command.empty() && command[0] == ':') continue;
    // COMMAND.COM makes the file a line writes to before it looks at the If.
    if (!nt_rules && command.find(">.\\TKDUMMY.TK$") != std::string::npos) effect.marker = true;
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
    } else if (verb == "Goto") {
      std::size_t to = 0;
      while (to < lines.size() && !(lines[to].rfind(":", 0) == 0 && label_key(lines[to].substr(1)) == label_key(first)))
        ++to;
      EXPECT_LT(to, lines.size()) << "no label " << first << " in\n" << bat;
      if (to == lines.size()) break;
      at = to;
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
    {"RuleThatRunsTwoPrograms",
     "EXT .C\nDOS cc -c $F$\nDOS $*$\nDOS cc -x $F$\nDOS $*2$\nDOS If ERRORLEVEL 1 Erase $FN$.OBJ\nENDEXT\nFEXT .C\n"
     "FILE MAIN\n",
     "MAIN.C", "MAIN.OBJ"},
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

// The batch file made for one kind of interpreter, run under the ERRORLEVEL
// rules of another. The form for NT must hold under both: TRELK takes an
// interpreter for NT by its name only, and a COMSPEC so named may follow
// COMMAND.COM.
struct Pairing {
  bool nt_form;
  bool nt_rules;
  const char* name;
};

const Pairing PAIRINGS[] = {
    {false, false, "DOS form under COMMAND.COM"},
    {true, true, "NT form under cmd.exe"},
    {true, false, "NT form under COMMAND.COM"},
};

TEST_P(NtErrorlevel, AFailedCompileRaisesTheMarkerAndErasesTheObjectAndAGoodOneNeither) {
  const Project& p = GetParam();
  for (const Pairing& pairing : PAIRINGS) {
    const std::string bat = batch_for(p, pairing.nt_form);
    Effect failed = simulate(bat, pairing.nt_rules, 1);
    EXPECT_TRUE(failed.marker) << pairing.name << "\n" << bat;
    EXPECT_EQ(failed.erased, std::set<std::string>{p.object}) << pairing.name << "\n" << bat;
    Effect worked = simulate(bat, pairing.nt_rules, 0);
    EXPECT_FALSE(worked.marker) << pairing.name << "\n" << bat;
    EXPECT_TRUE(worked.erased.empty()) << pairing.name << "\n" << bat;
  }
}

TEST_P(NtErrorlevel, OnlyTheMarkerLinesDiffer) {
  const Project& p = GetParam();
  std::string dos = batch_for(p, false);
  const std::string copy = "Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
  EXPECT_NE(dos.find(" 1 " + copy + "\r\n"), std::string::npos) << dos;
  // Each marker line becomes a jump over the Echo, to a label of its own.
  const std::regex marker_line("If (ERRORLEVEL|eRrOrLeVeL) (\\d+) Copy \\.\\\\TKDUMM\\.TK\\$ \\.\\\\TKDUMMY\\.TK\\$ >NUL:");
  std::string expected_nt;
  int label = 0;
  auto rest = dos.cbegin();
  for (std::sregex_iterator it(dos.begin(), dos.end(), marker_line), end; it != end; ++it) {
    char name[16];
    std::snprintf(name, sizeof name, "TK%06d", ++label);
    expected_nt.append(rest, (*it)[0].first);
    expected_nt += "If Not " + (*it)[1].str() + " " + (*it)[2].str() + " Goto " + name +
                   "\r\nEcho failed>.\\TKDUMMY.TK$\r\n:" + name;
    rest = (*it)[0].second;
  }
  expected_nt.append(rest, dos.cend());
  EXPECT_GT(label, 0);
  EXPECT_EQ(batch_for(p, true), expected_nt);
}

INSTANTIATE_TEST_SUITE_P(Steps, NtErrorlevel, ::testing::ValuesIn(PROJECTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
