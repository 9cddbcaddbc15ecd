#pragma once

namespace trelk {

struct RunState;

// CLP: opens a sequence and its work file TRELKPER.CLP.
void begin_clp_sequence(RunState& rs);
// ENDCLP and {ENDCLP (clp_block_form set for the latter).
void end_clp_sequence(RunState& rs);

}  // namespace trelk
