#pragma once
#include <string_view>

namespace trelk {

// Stands before every compile step, the link step and the report: "Echo"
// followed by a backspace shows as an empty screen line.
inline constexpr std::string_view SPACER_LINE = "Echo \b\n";

}  // namespace trelk
