#pragma once
#include <span>
#include <string_view>

namespace trelk {

struct RunState;

// Warns about a line whose command word TRELK did not know, when the word
// looks like one it meant to be: a command with a tab right after or before
// it (only a blank ends a word), or one letter away from a command (FILES
// for FILE). passed: whether the line
// went to the linker (else it was dropped). Changes nothing of the build.
void warn_if_misread(RunState& rs, bool passed, std::span<const std::string_view> commands);
// Whether two words are one letter apart: one letter changed, added or left out.
bool one_letter_apart(std::string_view a, std::string_view b);

}  // namespace trelk
