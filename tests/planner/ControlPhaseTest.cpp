#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/RunState.h"
#include "trelk/planner/ControlPhase.h"

namespace {

using trelk::LINKER_KIND_BLINKER;
using trelk::LINKER_KIND_LINK;
using trelk::LINKER_KIND_PLINK86;

struct Phase {
  platform::MemoryPlatform os;
  trelk::RunState rs{os};

  Phase() {
    rs.run.command_file_name = "CMD.TKL";
    rs.diag.control_phase = true;
    rs.diag.line_number = 7;
    rs.run.args = {"trelk"};
  }

  std::vector<bool> abilities() const {
    return {rs.planner.clipper_single_module, rs.planner.clipper_accepts_o, rs.planner.clipper_accepts_q, rs.planner.clipper_accepts_t};
  }
};

TEST(ControlPhaseTest, ClipperVersion) {
  struct Case {
    std::string clipver;
    bool supported;
  };
  // Lower case, a leading blank and a shortened name are refused, while a letter after SUMMER87 is
  // accepted.
  const std::vector<Case> cases = {
      {"", true},          {"SUMMER87", true},  {"SUMMER87A", true}, {"summer87", false},
      {"SUMMER8", false},  {"SUMMER", false},   {"5.01", false},     {" SUMMER87", false},
  };
  const std::string refused = "CMD.TKL(7): Invalid CLIPVER version (Blanks = most recent).\n";
  for (const Case& c : cases) {
    SCOPED_TRACE("CLIPVER '" + c.clipver + "'");
    Phase p;
    p.rs.control.clipver_text = c.clipver;
    // Left over from somewhere else: a refused version must clear them.
    p.rs.planner.clipper_single_module = p.rs.planner.clipper_accepts_o = p.rs.planner.clipper_accepts_q = p.rs.planner.clipper_accepts_t = true;
    trelk::close_control_phase(p.rs);
    EXPECT_FALSE(p.rs.diag.control_phase);
    EXPECT_EQ(p.abilities(), std::vector<bool>(4, c.supported));
    EXPECT_EQ(p.os.console, c.supported ? "" : refused);
    EXPECT_EQ(p.rs.diag.error_flag, !c.supported);
  }
}

TEST(ControlPhaseTest, LinkerKindFromTheName) {
  struct Case {
    std::string name;
    trelk::LinkerKind kind;
  };
  // PLIN is one letter short of PLINK and falls back to LINK. A path in front hides the name, so
  // C:\PLINK86 counts as LINK too.
  const std::vector<Case> cases = {
      {"PLINK86", LINKER_KIND_PLINK86}, {"PLINK86.EXE", LINKER_KIND_PLINK86}, {"PLINK", LINKER_KIND_PLINK86},
      {"PLINKER", LINKER_KIND_PLINK86}, {"BLINKER", LINKER_KIND_BLINKER},     {"BLINK", LINKER_KIND_BLINKER},
      {"LINK", LINKER_KIND_LINK},       {"TLINK", LINKER_KIND_LINK},          {"PLIN", LINKER_KIND_LINK},
      {"C:\\PLINK86", LINKER_KIND_LINK}, {"", LINKER_KIND_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool through_close : {false, true}) {
      Phase p;
      p.rs.control.linker_name = c.name;
      // Starts at a kind other than the expected one, so leaving the field untouched fails the
      // test.
      p.rs.planner.linker_kind = c.kind == LINKER_KIND_LINK ? LINKER_KIND_BLINKER : LINKER_KIND_LINK;
      if (through_close)
        trelk::close_control_phase(p.rs);
      else
        trelk::derive_linker_kind(p.rs);
      EXPECT_EQ(p.rs.planner.linker_kind, c.kind);
    }
  }
}

TEST(ControlPhaseTest, ClosesOnlyOnce) {
  Phase p;
  p.rs.control.clipver_text = "5.0";
  trelk::close_control_phase(p.rs);
  // Changes after the close must not be picked up by a second call.
  p.rs.control.linker_name = "BLINKER";
  p.rs.control.clipver_text = "";
  p.rs.diag.line_number = 9;
  trelk::close_control_phase(p.rs);
  EXPECT_EQ(p.os.console, "CMD.TKL(7): Invalid CLIPVER version (Blanks = most recent).\n");
  // The linker name was still at its default at the first close, which gives PLINK86.
  EXPECT_EQ(p.rs.planner.linker_kind, LINKER_KIND_PLINK86);
  EXPECT_FALSE(p.rs.planner.clipper_accepts_o);
}

TEST(ControlPhaseTest, CommandLineFlagsWinOverTheFlagsCommand) {
  Phase p;
  p.rs.run.args = {"trelk", "CMD", "/C-", "/q"};
  // Index 2 is "/C-", behind the program name and the command file. The minus turns force_compile
  // off, and the lower-case /q turns quiet on.
  p.rs.run.first_flag_arg = 2;
  // As the FLAGS command left them.
  p.rs.flags.force_compile = true;
  p.rs.flags.quiet = false;
  p.rs.flags.link_objects = false;
  trelk::close_control_phase(p.rs);
  EXPECT_FALSE(p.rs.flags.force_compile);
  EXPECT_TRUE(p.rs.flags.quiet);
  EXPECT_FALSE(p.rs.flags.link_objects);  // not named on the command line
  EXPECT_EQ(p.os.console, "");
}

}  // namespace
