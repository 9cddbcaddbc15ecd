#include "platform/host/HostCreationWatch.h"

#include "platform/DosPath.h"

namespace platform {

std::optional<bool> HostCreationWatch::appeared(std::string_view dos_name) {
  if (!stopped_) drain();
  if (!source_) return std::nullopt;
  // What was seen stays seen when later events were lost (a queue that
  // overflowed): only an unseen name is then unknown.
  if (names_.count(dos_upper(dos_name)) != 0) return true;
  if (lost_) return std::nullopt;
  return false;
}

void HostCreationWatch::stop() {
  if (stopped_) return;
  drain();
  stopped_ = true;
  if (source_) let_go();
}

}  // namespace platform
