#pragma once
#include <string>
#include <string_view>

namespace trelk {

struct RunState;

// The lines that raise the error marker when ERRORLEVEL is n or more (the
// Clipper step's and the * macro's), for the interpreter that will run the
// batch file, with the ERRORLEVEL word spelt as given and no line end after
// the last line. COMMAND.COM and the built-in interpreter get one If line
// with the Copy of the marker source. An NT interpreter gets an If Not that
// jumps over an Echo into the marker: Echo, Goto and labels leave ERRORLEVEL
// as the failed program set it for the lines after them, and no line holds a
// redirection behind an If, which COMMAND.COM would open before it tests the
// If, should the interpreter follow COMMAND.COM after all.
std::string error_marker_lines(RunState& rs, std::string_view errorlevel_word, long n);

// The one line that raises the error marker for COMMAND.COM and the built-in
// interpreter, with ERRORLEVEL spelt as given.
std::string dos_error_marker_line(std::string_view errorlevel_word, long n);

}  // namespace trelk
