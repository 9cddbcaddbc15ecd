#pragma once
#include <string>

namespace trelk {

struct RunState;

// Control-command handlers, called with arg_cursor at the command word.
void handle_flags(RunState& rs);
void handle_linker(RunState& rs);
void handle_linkmap(RunState& rs);
void handle_clipver(RunState& rs);
void handle_cliptemp(RunState& rs);
void handle_objdir(RunState& rs);
void handle_objalt(RunState& rs);
void handle_fext(RunState& rs);
void handle_iext(RunState& rs);
void handle_ldir(RunState& rs);
void handle_output(RunState& rs);
// FPATH, IPATH, OPATH, LPATH: replace or add to the given list.
void set_path_list(RunState& rs, std::string& list);

}  // namespace trelk
