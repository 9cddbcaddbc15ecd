/*
 * Searches the run's EXT rules in order; the pointer returned leads into that vector, so adding a
 * rule can invalidate it.
 */
#include "trelk/core/ControlSettings.h"

#include "trelk/core/RunState.h"

namespace trelk {

const ExtRule* find_extension_rule(const RunState& rs, std::string_view extension) {
  for (const ExtRule& rule : rs.control.ext_rules)
    if (rule.extension == extension) return &rule;
  return nullptr;
}

}  // namespace trelk
