#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/CreationWatch.h"

namespace platform {

// The host's watch on the current directory: inotify on Linux (creations and
// moves into the directory only, so a busy build cannot flood it); on other
// hosts it cannot tell.
class HostCreationWatch : public CreationWatch {
 public:
  HostCreationWatch();
  ~HostCreationWatch() override;
  HostCreationWatch(const HostCreationWatch&) = delete;
  HostCreationWatch& operator=(const HostCreationWatch&) = delete;

  std::optional<bool> appeared(std::string_view dos_name) override;

 private:
  // Takes the events queued so far.
  void drain();

  int fd_ = -1;
  bool lost_ = false;
  std::set<std::string> names_;  // upper-cased names that appeared
};

}  // namespace platform
