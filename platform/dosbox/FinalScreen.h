#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform::batch {

// The lines of a program's final text screen that the console has not shown:
// screen holds its rows as the launcher saves them (each ended by CR LF),
// shown what the console got from the program. Rows lose their trailing
// blanks; a row equal to a line already shown counts as shown (each shown
// line stands for one row); what is left runs from the first row not shown
// to the last, blank rows between them kept. Empty when every row was shown.
std::vector<std::string> unshown_screen_lines(std::string_view screen, std::string_view shown);

}  // namespace platform::batch
