#include "trelk/driver/RunSequence.h"

#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

int run_trelk(platform::Platform& os, const std::vector<std::string>& args) { return 1; }
void clean_up_temporaries(RunState& rs) {}

}  // namespace trelk
