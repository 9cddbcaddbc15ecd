#include "trelk/core/Flags.h"

#include <cstddef>
#include <string>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// Takes the /D definition whose text starts right behind the "D".
// An identifier longer than the table can hold keeps its first 31
// characters; the rest of it, up to the "=", is dropped so that the value is
// still taken. A bare /D adds an entry with an empty name, which no lookup
// ever finds.
void take_definition(RunState& rs, std::string_view text) {
  if (!text.empty() && text.front() == '=') {
    report_error(rs, "/D identifiers must not start with =.");
    return;
  }
  const std::size_t equals = text.find('=');
  std::string_view name = text.substr(0, equals);
  if (name.size() > MAX_IDENTIFIER_LENGTH) name = name.substr(0, MAX_IDENTIFIER_LENGTH);
  std::string_view value;
  if (equals != std::string_view::npos) value = text.substr(equals + 1);
  if (value.size() > MAX_VALUE_LENGTH) value = value.substr(0, MAX_VALUE_LENGTH);
  add_identifier(rs, platform::dos_upper(name), std::string(value));
}

// The flag field a flag character names, or null for a character that names none.
bool* flag_field(RunState& rs, char c) {
  switch (c) {
    case '1': return &rs.flags.redirect_compile;
    case '2': return &rs.flags.redirect_link;
    case 'C': case 'c': return &rs.flags.force_compile;
    case 'K': case 'k': return &rs.flags.link_objects;
    case 'L': case 'l': return &rs.flags.line_numbers;
    case 'P': case 'p': return &rs.flags.list_procedures;
    case 'Q': case 'q': return &rs.flags.quiet;
    case 'S': case 's': return &rs.flags.syntax_only;
    case 'V': case 'v': return &rs.flags.assume_memvars;
    default: return nullptr;
  }
}

}  // namespace

void apply_flags(RunState& rs, std::string_view text, bool define_allowed) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char flag = text[pos];
    if (flag == 'D' || flag == 'd') {
      // Everything behind the "D" belongs to the definition, or is ignored.
      if (define_allowed) take_definition(rs, text.substr(pos + 1));
      return;
    }
    bool setting = true;
    if (pos + 1 < text.size() && (text[pos + 1] == '+' || text[pos + 1] == '-')) {
      setting = text[pos + 1] == '+';
      ++pos;
    }
    if (bool* field = flag_field(rs, flag)) {
      *field = setting;
    } else if (flag == '!') {
      // The sign between "!" and "Z" was passed over above and counts for nothing.
      if (pos + 1 < text.size() && (text[pos + 1] == 'Z' || text[pos + 1] == 'z')) rs.flags.delete_temporaries = false;
    }
    ++pos;
  }
}

void apply_command_line_flags(RunState& rs, bool define_allowed) {
  for (std::size_t i = rs.run.first_flag_arg > 0 ? static_cast<std::size_t>(rs.run.first_flag_arg) : 1; i < rs.run.args.size();
       ++i)
    apply_flags(rs, rs.run.args[i], define_allowed);
}

}  // namespace trelk
