#include "trelk/core/NameParts.h"

#include "platform/DosPath.h"
#include "trelk/core/Limits.h"

namespace trelk {

NameParts split_name(std::string_view name) {
  // Views first: the parts are copied once, already cut.
  platform::PathPartViews whole = platform::split_path_views(name);
  NameParts parts;
  parts.drive = whole.drive;
  parts.directory = whole.directory.substr(0, MAX_DIRECTORY);
  parts.base = whole.base.substr(0, MAX_BASE_NAME);
  parts.extension = whole.extension.substr(0, MAX_EXTENSION);
  return parts;
}


}  // namespace trelk
