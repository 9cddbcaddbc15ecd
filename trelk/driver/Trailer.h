#pragma once
#include <string_view>

#include "trelk/core/SpacerLine.h"

namespace trelk {

struct RunState;

// Appends the batch file's trailer: link step, report of TRELK.OUT, errors line.
void write_trailer(RunState& rs);
// Appends the line that calls the linker.
void write_link_line(RunState& rs);

}  // namespace trelk
