#include "trelk/interpreter/ControlCommands.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void handle_flags(RunState& rs) {}
void handle_linker(RunState& rs) {}
void handle_linkmap(RunState& rs) {}
void handle_clipver(RunState& rs) {}
void handle_cliptemp(RunState& rs) {}
void handle_objdir(RunState& rs) {}
void handle_objalt(RunState& rs) {}
void handle_fext(RunState& rs) {}
void handle_iext(RunState& rs) {}
void handle_ldir(RunState& rs) {}
void handle_output(RunState& rs) {}
void set_path_list(RunState& rs, std::string& list) {}

}  // namespace trelk
