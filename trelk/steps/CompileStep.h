#pragma once
#include <string>
#include <string_view>

namespace trelk {

struct RunState;
struct ExtRule;

// Appends the lines that compile one source or one CLP sequence.
void compile_step(RunState& rs, std::string_view dir, std::string_view name, std::string_view ext);
// The banner line of the current step (step.dir, step.name, step.ext); a syntax
// check names no object, since it makes none.
std::string step_banner(const RunState& rs, bool checking_syntax);
// The DOS-line step: replays a rule's body (rule not null) or reads the block's
// DOS lines from the current position (rule null).
void dos_step(RunState& rs, const ExtRule* rule);

}  // namespace trelk
