#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/CreationWatch.h"

namespace platform {

// The host's watch on the current directory: inotify on Linux,
// ReadDirectoryChangesW on Windows (file creations and names moved in only,
// so a busy build cannot flood it).
class HostCreationWatch : public CreationWatch {
 public:
  HostCreationWatch();
  ~HostCreationWatch() override;
  HostCreationWatch(const HostCreationWatch&) = delete;
  HostCreationWatch& operator=(const HostCreationWatch&) = delete;

  std::optional<bool> appeared(std::string_view dos_name) override;
  void stop() override;

 private:
  // The system's side of the watch; null when it could not be set up.
  struct Source;
  // Takes the events queued so far.
  void drain();
  // Asks the system to end its watch; the watch itself stays open.
  void let_go();

  std::unique_ptr<Source> source_;
  bool lost_ = false;
  bool stopped_ = false;
  std::set<std::string> names_;  // upper-cased names that appeared
};

}  // namespace platform
