#pragma once
// Small helpers shared by the macro handlers of the expander and of DOS lines.
#include <climits>
#include <string_view>

#include <algorithm>
#include <string>

#include "trelk/core/RunState.h"
#include "trelk/core/MacroExpansion.h"
#include "trelk/core/QuotedPath.h"

namespace trelk {

// The character at the cursor (0..255), or -1 past the end of the text.
inline int macro_char(const MacroState& macro) {
  if (macro.cursor >= macro.text.size()) return -1;
  return static_cast<unsigned char>(macro.text[macro.cursor]);
}

// The character at the cursor upper-cased (a-z only), or -1 at the end.
inline int macro_char_upper(const MacroState& macro) {
  int c = macro_char(macro);
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// A value never needs more than a line can hold, so it is cut while it is
// built: a long environment variable or CLP list cannot grow without bound.
inline void append_macro_value(MacroState& macro, std::string_view text) {
  if (macro.value.size() >= MAX_LINE) return;
  std::size_t room = MAX_LINE - macro.value.size();
  macro.value.append(text.substr(0, room));
}

// A path a macro gives, as a DOS line takes it: quoted when it holds a blank,
// unless the line already has it inside quotes of its own ("$F$"). Other
// lines (FPATH $PF$;X, OBJDIR $DO$) take it unquoted, as they always did.
inline std::string path_for_line(const RunState& rs, std::string_view path) {
  const std::string& out = rs.macro.expanded_line;
  const bool inside_quotes = std::count(out.begin(), out.end(), '"') % 2 != 0;
  if (rs.line.command_word != "DOS" || inside_quotes) return std::string(path);
  return quote_if_blank(path);
}

// Parses up to 254 digits at the cursor into n (1 when there are none).
// Reports the first non-digit other than "$" with the given message; answers
// whether the digits were clean. Numbers too big for a long saturate, so a
// long digit string means "out of range", never an overflow.
inline bool read_macro_number(RunState& rs, std::string_view bad_digit_message, long& n) {
  n = 1;
  bool any = false;
  long value = 0;
  for (std::size_t taken = 0; taken < MAX_TEXT; ++taken) {
    int c = macro_char(rs.macro);
    if (c < 0 || c == '$') break;
    if (c < '0' || c > '9') {
      report_macro_error(rs, bad_digit_message);
      return false;
    }
    any = true;
    value = value <= (LONG_MAX - 9) / 10 ? value * 10 + (c - '0') : LONG_MAX;
    ++rs.macro.cursor;
  }
  if (any) n = value;
  return true;
}

}  // namespace trelk
