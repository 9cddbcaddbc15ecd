#include "trelk/steps/MacroExpander.h"

#include "trelk/driver/Diagnostics.h"
#include "trelk/driver/RunState.h"

namespace trelk {

// First cut: plain text passes through, "$$" gives "$", the line is cut at 254.
void expand_macros(RunState& rs, std::string_view text) {
  rs.expanded_line.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (rs.expanded_line.size() >= EXPANDED_LINE_MAX) return;
    char c = text[i];
    if (c == '$' && i + 1 < text.size() && text[i + 1] == '$') ++i;
    rs.expanded_line.push_back(c);
  }
}

void report_macro_error(RunState& rs, std::string_view text) {
  report_error(rs, text);
  rs.macro_failed = true;
  rs.stop_expansion = true;
}

}  // namespace trelk
