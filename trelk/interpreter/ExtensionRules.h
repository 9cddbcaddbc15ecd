#pragma once
#include <string_view>

#include "trelk/core/ControlSettings.h"

namespace trelk {

struct RunState;

// The EXT handler: records the rule and passes over its body to ENDEXT.
void define_extension_rule(RunState& rs);

}  // namespace trelk
