#include "trelk/planner/ControlPhase.h"

#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/planner/StampPrefetch.h"

namespace trelk {

namespace {

// The one Clipper version TRELK knows; a CLIPVER text need only begin with it.
constexpr std::string_view SUPPORTED_CLIPPER = "SUMMER87";

}  // namespace

void close_control_phase(RunState& rs) {
  if (!rs.diag.control_phase) return;
  // The command line wins over the FLAGS command of the command file.
  apply_command_line_flags(rs, false);

  const std::string_view version = rs.control.clipver_text;
  const bool supported = version.empty() || version.substr(0, SUPPORTED_CLIPPER.size()) == SUPPORTED_CLIPPER;
  rs.planner.clipper_single_module = supported;
  rs.planner.clipper_accepts_o = supported;
  rs.planner.clipper_accepts_q = supported;
  rs.planner.clipper_accepts_t = supported;
  if (!supported) report_error(rs, compose("Invalid %s version (Blanks = most recent).", {"CLIPVER"}));

  derive_linker_kind(rs);
  rs.diag.control_phase = false;
  prefetch_stamps(rs);
}

void derive_linker_kind(RunState& rs) {
  const std::string_view prefix = std::string_view(rs.control.linker_name).substr(0, 5);
  if (prefix == "PLINK")
    rs.planner.linker_kind = LINKER_KIND_PLINK86;
  else if (prefix == "BLINK")
    rs.planner.linker_kind = LINKER_KIND_BLINKER;
  else
    rs.planner.linker_kind = LINKER_KIND_LINK;
}

bool script_kind(const RunState& rs) {
  return rs.planner.linker_kind == LINKER_KIND_PLINK86 || rs.planner.linker_kind == LINKER_KIND_BLINKER;
}

}  // namespace trelk
