#pragma once
#include <string_view>

namespace trelk {

struct RunState;

// The command that raises the error marker behind an "If ERRORLEVEL n " test
// (the Clipper step's and the * macro's), for the interpreter that will run
// the batch file: COMMAND.COM and the built-in interpreter get the Copy of
// the marker source; an NT interpreter gets an Echo into the marker, which
// leaves ERRORLEVEL as the failed program set it for the lines after it.
std::string_view error_marker_command(RunState& rs);

}  // namespace trelk
