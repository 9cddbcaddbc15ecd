#include "trelk/driver/RunOptions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

void take_run_options(RunState& rs) {
  std::vector<std::string>& args = rs.run.args;
  if (args.size() < 2) return;
  const auto taken = std::remove_if(args.begin() + 1, args.end(), [&rs](const std::string& arg) {
    if (arg == "--dry-run") return rs.run.dry_run = true;
    if (arg == "--explain") return rs.run.explain = true;
    return false;
  });
  args.erase(taken, args.end());
}

void explain_compiles(RunState& rs) {
  if (!rs.run.explain) return;
  for (const std::string& cause : rs.planner.compile_causes) emit_note(rs, cause);
}

bool show_planned_batch(RunState& rs) {
  std::unique_ptr<platform::TextReader> batch = rs.os.open_read(".\\TRELKPER.BAT");
  if (!batch) {
    emit_message(rs, 0, "Internal error: Unable to read temporary file TRELKPER.BAT");
    return false;
  }
  // The text reads with line feeds; print gives each the host's line end.
  std::string text(batch->rest());
  if (!text.empty() && text.back() != '\n') text += '\n';
  rs.os.print(text);
  return true;
}

}  // namespace trelk
