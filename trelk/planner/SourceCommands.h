#pragma once

namespace trelk {

struct RunState;

// FILE, {FILE (is_lfile false) and LFILE, {LFILE (is_lfile true).
void handle_source_command(RunState& rs, bool is_lfile);

}  // namespace trelk
