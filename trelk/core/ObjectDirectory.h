#pragma once
#include <string>

namespace trelk {

struct RunState;

// The current object directory: the OBJALT directory chosen for the current
// source when there is one, else the OBJDIR directory; empty means the current directory.
const std::string& current_object_dir(const RunState& rs);

}  // namespace trelk
