#include "trelk/steps/ErrorMarker.h"

#include "trelk/core/RunState.h"

namespace trelk {

std::string_view error_marker_command(RunState& rs) {
  // Under cmd.exe a Copy that succeeds resets ERRORLEVEL to 0: the next line,
  // "If ERRORLEVEL 1 Erase" of the half-made object (or a rule's own test),
  // would never fire, and the broken object would pass for up to date in the
  // next run. Echo changes no ERRORLEVEL there, nor on DOS.
  if (rs.os.interpreter_is_nt()) return "Echo failed>.\\TKDUMMY.TK$";
  return "Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
}

}  // namespace trelk
