#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/steps/CompileStep.h"

namespace {

using trelk_test::crlf;

// A RunState right after the control phase closed for Summer'87, with the
// interpretation pass's defaults, writing its batch file in memory.
struct StepBench : trelk_test::StateFixture {
  // The command file name is the prefix of messages such as CMD.TKL(3). Settings that a test makes
  // come after the control phase has closed, so they reach compile_step directly.
  StepBench() {
    rs.run.command_file_name = "CMD.TKL";
    close_control_phase();
    open_batch();
  }

  // Opens the command file (lines "\n"-separated) and reads up to line n.
  void open_at(const std::string& lines, int n) {
    // Line n, counted from 1, is left as the current line, so the step's next read gives line n +
    // 1.
    open_input("CMD.TKL", crlf(lines));
    feed(n);
  }
};

struct StepCase {
  const char* what;
  // Runs on a new StepBench just before the step, so a case states only what differs from the
  // defaults.
  std::function<void(trelk::RunState&)> setup;
  std::string dir, name, ext;
  std::string batch;
  // Empty means that no message is expected, and then the error flag must be clear too.
  std::string console = "";
};

TEST(CompileStep, WritesTheClipperStepForEverySetting) {
  const std::vector<StepCase> cases = {
      {"defaults", [](trelk::RunState&) {}, "", "MAIN", ".PRG",
       "Echo \b\n"
       "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
       "Clipper MAIN -m >>.\\TRELK.OUT\n"
       "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
       "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n"},
      {"OBJDIR C:\\OBJ, /Q, /L-, source in C:\\SRC",
       [](trelk::RunState& rs) {
         // The object directory appears three times in the result: in the announcement, as the -o
         // option and in the line that erases the object after an error. All three must name the
         // same place.
         rs.control.objdir = "C:\\OBJ";
         rs.flags.quiet = true;
         rs.flags.line_numbers = false;
       },
       "C:\\SRC\\", "MAIN", ".PRG",
       "Echo \b\n"
       "Echo --- Compiling: C:\\SRC\\MAIN.PRG to C:\\OBJ\\MAIN.OBJ ---\n"
       "Clipper C:\\SRC\\MAIN -m -l -q -oC:\\OBJ >>.\\TRELK.OUT\n"
       "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
       "If ERRORLEVEL 1 Erase C:\\OBJ\\MAIN.OBJ >NUL:\n"},
      {"CLP sequence", [](trelk::RunState& rs) { rs.clp.in_sequence = true; }, ".\\", "APP",
       ".PRG",
       "Echo \b\n"
       "Echo --- Compiling: .\\APP.CLP (.PRG) to .\\APP.OBJ ---\n"
       "Clipper @APP >>.\\TRELK.OUT\n"
       "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
       "If ERRORLEVEL 1 Erase .\\APP.OBJ >NUL:\n"},
      {"/S with an object directory",
       [](trelk::RunState& rs) {
         // A syntax check makes no object, so the object directory is ignored and the ERRORLEVEL
         // lines that copy the marker and erase the object are left out.
         rs.flags.syntax_only = true;
         rs.control.objdir = "OBJ";
       },
       "", "MAIN", ".PRG",
       "Echo \b\n"
       "Echo --- Checking syntax of: MAIN.PRG ---\n"
       "Clipper MAIN -m -s >>.\\TRELK.OUT\n"},
      {"/V, CLIPTEMP, /1- and an OBJALT directory",
       [](trelk::RunState& rs) {
         // The active OBJALT directory wins over OBJDIR, giving ALT\UTIL.OBJ and -oALT. Without
         // redirection the command ends right after the blank that follows -tD:, and the expected
         // text includes that blank.
         rs.flags.assume_memvars = true;
         rs.control.cliptemp_seen = true;
         rs.control.cliptemp_drive = "D:";
         rs.flags.redirect_compile = false;
         rs.control.objdir = "OBJ";
         rs.planner.alt_object_dir = "ALT";
         rs.planner.alt_object_dir_active = true;
       },
       "SRC\\", "UTIL", ".PRG",
       "Echo \b\n"
       "Echo --- Compiling: SRC\\UTIL.PRG to ALT\\UTIL.OBJ ---\n"
       "Clipper SRC\\UTIL -m -v -oALT -tD: \n"
       "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
       "If ERRORLEVEL 1 Erase ALT\\UTIL.OBJ >NUL:\n"},
      {"a Clipper that cannot place its object",
       [](trelk::RunState& rs) {
         // Without -o the object lands in the current directory, so two more lines copy it to OBJ
         // and then erase it. The erase after an error comes before them, so a failed compile
         // leaves nothing to copy. The -q and -t options are dropped as well, although /Q and
         // CLIPTEMP are set.
         rs.control.objdir = "OBJ";
         rs.flags.quiet = true;
         rs.control.cliptemp_seen = true;
         rs.control.cliptemp_drive = "D:";
         rs.planner.clipper_accepts_o = rs.planner.clipper_accepts_q = rs.planner.clipper_accepts_t = false;
       },
       "", "MAIN", ".PRG",
       "Echo \b\n"
       "Echo --- Compiling: MAIN.PRG to OBJ\\MAIN.OBJ ---\n"
       "Clipper MAIN -m >>.\\TRELK.OUT\n"
       "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
       "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n"
       "If Exist .\\MAIN.OBJ Copy .\\MAIN.OBJ OBJ >NUL:\n"
       "If Exist .\\MAIN.OBJ Erase .\\MAIN.OBJ >NUL:\n"},
      {"no rule for .ASM", [](trelk::RunState&) {}, "", "BOOT", ".ASM", "Echo \b\n",
       "[TRELK] No EXT found for current extension: .ASM\n"},
      {"CLP sequence of .ASM sources, no rule",
       [](trelk::RunState& rs) { rs.clp.in_sequence = true; }, ".\\", "LOW", ".ASM",
       "Echo \b\n", "[TRELK] No EXT found for current extension: .ASM\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A bench per case keeps the settings and batch text of one case out of the next.
    StepBench b;
    c.setup(b.rs);
    trelk::compile_step(b.rs, c.dir, c.name, c.ext);
    EXPECT_EQ(b.bat(), crlf(c.batch));
    EXPECT_EQ(b.os.console, c.console);
    EXPECT_EQ(b.rs.diag.error_flag, !c.console.empty());
    EXPECT_EQ(b.rs.step.dir, c.dir);
    EXPECT_EQ(b.rs.step.name, c.name);
    // In a CLP sequence the step's extension becomes .CLP and the source's extension moves to
    // clp_ext. This holds even where no rule is found, as in the .ASM sequence.
    EXPECT_EQ(b.rs.step.ext, b.rs.clp.in_sequence ? ".CLP" : c.ext);
    if (b.rs.clp.in_sequence) { EXPECT_EQ(b.rs.step.clp_ext, c.ext); }
  }
}

TEST(CompileStep, RuleForPrgReplacesTheClipperStepAndLeavesTheStreamAlone) {
  StepBench b;
  b.open_at("EXT .PRG\nDOS CLIP2 $F$\nENDEXT\nEXT .PRG\nDOS SECOND\nENDEXT\nFILE MAIN\nNEXT\n", 1);
  b.rs.control.ext_rules.push_back({".PRG", b.rs.run.input_stream->tell(), 1});
  while (b.rs.diag.line_number < 4) trelk::next_command_line(b.rs);
  // A later rule for the same extension is never used.
  b.rs.control.ext_rules.push_back({".PRG", b.rs.run.input_stream->tell(), 4});
  while (b.rs.line.command_word != "FILE") trelk::next_command_line(b.rs);
  long before = b.rs.run.input_stream->tell();
  int line = b.rs.diag.line_number;
  trelk::compile_step(b.rs, "", "MAIN", ".PRG");
  // The rule has no $*$ line, so no ERRORLEVEL lines follow its command.
  EXPECT_EQ(b.bat(), crlf("Echo \b\n"
                          "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
                          "CLIP2 MAIN.PRG >>.\\TRELK.OUT\n"));
  EXPECT_EQ(b.os.console, "");
  EXPECT_EQ(b.rs.run.input_stream->tell(), before);
  EXPECT_EQ(b.rs.diag.line_number, line);
}

TEST(CompileStep, BlockWithoutDosLinesFallsBackToTheClipperStep) {
  StepBench b;
  b.open_at("{FILE MAIN\nINC X\nOBJECT Y\n}\nNEXT\n", 2);
  b.rs.line.block_form = true;
  trelk::compile_step(b.rs, "", "MAIN", ".PRG");
  EXPECT_EQ(b.bat(), crlf("Echo \b\n"
                          "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
                          "Clipper MAIN -m >>.\\TRELK.OUT\n"
                          "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                          "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n"));
  // The unexpected OBJECT line is reported but neither stops the reading of the block nor prevents
  // the Clipper step.
  EXPECT_EQ(b.os.console, "CMD.TKL(3): Invalid command.  Expecting DOS or }.\n");
  // The closing line has been read.
  EXPECT_FALSE(trelk::next_command_line(b.rs));
  EXPECT_EQ(b.rs.line.command_word, "NEXT");
  EXPECT_EQ(b.rs.diag.line_number, 5);
}

TEST(CompileStep, BlockDosLinesTakePrecedenceOverRulesAndClipper) {
  StepBench b;
  b.open_at("EXT .PRG\nDOS RULE\nENDEXT\n{FILE MAIN\nOBJECT Y\nDOS CLIP2 $F$\nDOS $*$\n}\nNEXT\n",
            4);
  // A matching rule is on offer, yet RULE does not turn up in the batch text.
  b.rs.control.ext_rules.push_back({".PRG", 0, 1});
  b.rs.line.block_form = true;
  trelk::compile_step(b.rs, "SRC\\", "MAIN", ".PRG");
  // The error check here comes from the block's own $*$ line, and no line erasing the object is
  // added.
  EXPECT_EQ(b.bat(), crlf("Echo \b\n"
                          "Echo --- Compiling: SRC\\MAIN.PRG to .\\MAIN.OBJ ---\n"
                          "CLIP2 SRC\\MAIN.PRG >>.\\TRELK.OUT\n"
                          "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"));
  EXPECT_EQ(b.os.console, "CMD.TKL(5): Invalid command.  Expecting DOS or }.\n");
  EXPECT_FALSE(trelk::next_command_line(b.rs));
  EXPECT_EQ(b.rs.line.command_word, "NEXT");
  EXPECT_EQ(b.rs.diag.line_number, 9);
}

}  // namespace
