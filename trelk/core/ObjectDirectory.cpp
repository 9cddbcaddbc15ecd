/*
 * Chooses the object directory by one flag and returns a reference into rs, not a copy.
 */
#include "trelk/core/ObjectDirectory.h"

#include "trelk/core/RunState.h"

namespace trelk {

const std::string& current_object_dir(const RunState& rs) {
  return rs.planner.alt_object_dir_active ? rs.planner.alt_object_dir : rs.control.objdir;
}


}  // namespace trelk
