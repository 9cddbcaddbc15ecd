#pragma once
#include <string_view>

namespace trelk {

struct RunState;

// Stands before every compile step, the link step and the report: "Echo"
// followed by a backspace shows as an empty screen line.
inline constexpr std::string_view SPACER_LINE = "Echo \b\n";

// Appends the batch file's trailer: link step, report of TRELK.OUT, errors line.
void write_trailer(RunState& rs);
// Appends the line that calls the linker.
void write_link_line(RunState& rs);

}  // namespace trelk
