// Where each compile step stands in the batch file, as the interpreter is
// told before it runs it: every kind of step, with the lines between steps
// (DOS lines, a CLP group's copies, the trailer) left out of every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CompileSteps.h"
#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;

// The batch file's lines, without their CR LF.
std::vector<std::string> lines_of(const std::string& bat) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bat.size()) {
    std::size_t end = bat.find("\r\n", start);
    if (end == std::string::npos) end = bat.size();
    out.push_back(bat.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

TEST(StepLines, EveryStepIsToldWithItsOwnLinesOnly) {
  MemoryRun run;
  run.os.add_file("MAIN.PRG", "");
  run.os.add_file("A.PRG", "");
  run.os.add_file("C:\\SRC\\B.PRG", "");
  run.os.add_file("UTIL.C", "");
  run.os.add_file("X.ASM", "");
  run.os.add_file("PROJ.TKL", MemoryRun::crlf("FPATH C:\\SRC\n"
                                              "EXT .C\n"
                                              "DOS cc -c $F$\n"
                                              "DOS $*$\n"
                                              "ENDEXT\n"
                                              "FILE MAIN\n"
                                              "CLP APP\n"
                                              "FILE A,B\n"
                                              "ENDCLP\n"
                                              "FILE UTIL.C\n"
                                              "{FILE X.ASM\n"
                                              "DOS masm $F$;\n"
                                              "}\n"));
  run.run({"proj"});
  ASSERT_TRUE(run.ran) << run.os.console;
  std::vector<std::string> lines = lines_of(run.bat);
  ASSERT_EQ(lines.size(), 35u) << run.bat;
  ASSERT_EQ(lines[6], "Copy C:\\SRC\\B.PRG .\\B.PRG >NUL:");  // the group's copy: no step's
  ASSERT_EQ(lines[19], "If Exist .\\TKDUMMY.TK$ Goto TRELKEND");  // the trailer's first line
  // The Clipper step, the group, the rule, the block.
  const platform::CompileSteps expected = {{1, 5}, {7, 11}, {12, 15}, {16, 18}};
  ASSERT_EQ(run.os.steps_run.size(), 1u);
  EXPECT_EQ(run.os.steps_run[0], expected);
  for (const auto& step : run.os.steps_run[0]) {
    EXPECT_EQ(lines[step.first], "Echo \b");
    EXPECT_EQ(lines[step.first + 1].rfind("Echo --- Compiling: ", 0), 0u) << lines[step.first + 1];
  }
}

}  // namespace
