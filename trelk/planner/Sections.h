#pragma once

namespace trelk {

struct RunState;

// SECTION [INTO pfile][ source command].
void handle_section_command(RunState& rs);

}  // namespace trelk
