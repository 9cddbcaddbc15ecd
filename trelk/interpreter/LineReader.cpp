#include "trelk/interpreter/LineReader.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

bool read_line(RunState& rs) { return false; }
void split_line(RunState& rs) {}
bool next_command_line(RunState& rs) { return true; }
std::size_t skip_blanks(std::string_view line, std::size_t pos) { return 0; }
std::size_t skip_blanks(const RunState& rs, std::size_t pos) { return 0; }
std::size_t cut_word(RunState& rs, std::size_t pos) { return 0; }
bool select_procedure(RunState& rs) { return false; }
void enter_command(RunState& rs) {}

}  // namespace trelk
