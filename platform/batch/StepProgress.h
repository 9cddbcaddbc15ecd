#pragma once
#include <string>
#include <vector>

#include "platform/CompileSteps.h"

namespace platform::batch {

// Numbers the banner of each compile step, for a terminal: the first line of
// step k of N that echoes "--- " (TRELK's "Echo --- Compiling: ..." or
// "Echo --- Checking syntax of: ...") shows "[k/N] " in front of its text.
// Only the lines in memory change; the batch file stays as TRELK wrote it.
void number_step_banners(std::vector<std::string>& lines, const CompileSteps& steps);

}  // namespace platform::batch
