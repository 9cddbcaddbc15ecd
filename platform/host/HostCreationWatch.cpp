#include "platform/host/HostCreationWatch.h"

#include "platform/DosPath.h"

namespace platform {


std::optional<bool> HostCreationWatch::appeared(std::string_view dos_name) {
  drain();
  if (!source_ || lost_) return std::nullopt;
  return names_.count(dos_upper(dos_name)) != 0;
}

}  // namespace platform
