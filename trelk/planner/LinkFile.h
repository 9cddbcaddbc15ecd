#pragma once
#include <string_view>

namespace trelk {

struct RunState;

// Appends text to the link file as data, never as a format; a run whose link
// file could not be made writes nothing.
void write_link_text(RunState& rs, std::string_view text);
// One object entry in the link file (the current object directory is put in
// front of name unless has_directory).
void write_object_entry(RunState& rs, std::string_view name, bool has_directory,
                        std::string_view extension);
// OBJECT: each name found along the OBJ variable and OPATH.
void handle_object_command(RunState& rs);
// LIBRARY, SEARCH and ALLOCATE.
void handle_library_command(RunState& rs);
// A line whose command word TRELK does not know. True when it went into the
// link file (a script linker takes it), false when it was dropped.
bool pass_to_linker(RunState& rs);
// Completes the link file after the last command line.
void finish_link_file(RunState& rs);

}  // namespace trelk
