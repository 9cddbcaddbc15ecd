#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace trelk {

// Cuts the next name off a comma-separated list starting at cursor in text:
// returns the name; sets more (another name follows) and next (the cursor
// behind the name's comma, valid when more is set). A name with no comma
// after it ends at the first blank. Double quotes hold blanks and commas in
// a name and are not part of it: "C:\My Code\MAIN",UTIL names two files.
std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next);

// Cuts the word starting at cursor in text: up to the first blank outside
// double quotes, the quotes dropped. Sets end to that blank's position, or
// to the text's size when the word runs to its end. An unclosed quote runs
// to the end of the text.
std::string cut_quoted_word(std::string_view text, std::size_t cursor, std::size_t& end);

}  // namespace trelk
