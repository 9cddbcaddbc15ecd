#pragma once
#include <string_view>

namespace trelk {

struct RunState;
struct ExtRule;

// The EXT handler: records the rule and passes over its body to ENDEXT.
void define_extension_rule(RunState& rs);
// The first rule for the extension (upper case, period included), or null.
const ExtRule* find_extension_rule(const RunState& rs, std::string_view extension);

}  // namespace trelk
