#include "trelk/steps/ErrorMarker.h"

#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// COMMAND.COM reads 8 characters of a label: "TK" and six base-36 digits
// keep every label of a batch file apart in those.
std::string next_marker_label(RunState& rs) {
  constexpr std::string_view DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned long n = ++rs.step.marker_labels;
  std::string label(8, '0');
  label[0] = 'T';
  label[1] = 'K';
  for (std::size_t at = label.size(); at > 2 && n != 0; n /= DIGITS.size()) label[--at] = DIGITS[n % DIGITS.size()];
  return label;
}

}  // namespace

std::string dos_error_marker_line(std::string_view errorlevel_word, long n) {
  return "If " + std::string(errorlevel_word) + " " + std::to_string(n) + " Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:";
}

std::string error_marker_lines(RunState& rs, std::string_view errorlevel_word, long n) {
  // Under cmd.exe a Copy that succeeds resets ERRORLEVEL to 0: the next line,
  // "If ERRORLEVEL 1 Erase" of the half-made object (or a rule's own test),
  // would never fire, and the broken object would pass for up to date in the
  // next run.
  if (!rs.os.interpreter_is_nt()) return dos_error_marker_line(errorlevel_word, n);
  const std::string label = next_marker_label(rs);
  return "If Not " + std::string(errorlevel_word) + " " + std::to_string(n) + " Goto " + label +
         "\nEcho failed>.\\TKDUMMY.TK$\n:" + label;
}

}  // namespace trelk
