#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace trelk {

// Cuts the next name off a comma-separated list starting at cursor in text:
// returns the name; sets more (another name follows) and next (the cursor
// behind the name's comma, valid when more is set). A name with no comma
// after it ends at the first blank.
std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next);

}  // namespace trelk
