#include "trelk/interpreter/ExtensionRules.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void define_extension_rule(RunState& rs) {}
const ExtRule* find_extension_rule(const RunState& rs, std::string_view extension) { return nullptr; }

}  // namespace trelk
