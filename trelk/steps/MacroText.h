#pragma once
// Small helpers shared by the macro handlers of the expander and of DOS lines.
#include <string_view>

#include "trelk/driver/RunState.h"

namespace trelk {

// The character at macro_cursor (0..255), or -1 past the end of macro_text.
inline int macro_char(const RunState& rs) {
  if (rs.macro_cursor >= rs.macro_text.size()) return -1;
  return static_cast<unsigned char>(rs.macro_text[rs.macro_cursor]);
}

// The character at macro_cursor upper-cased (a-z only), or -1 at the end.
inline int macro_char_upper(const RunState& rs) {
  int c = macro_char(rs);
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// A value never needs more than a line can hold, so it is cut while it is
// built: a long environment variable or CLP list cannot grow without bound.
inline void append_macro_value(RunState& rs, std::string_view text) {
  if (rs.macro_value.size() >= MAX_LINE) return;
  std::size_t room = MAX_LINE - rs.macro_value.size();
  rs.macro_value.append(text.substr(0, room));
}

}  // namespace trelk
