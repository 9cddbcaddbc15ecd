#pragma once
#include <optional>
#include <string_view>

namespace platform {

// Notes the files that appear in the current directory (created there, or
// moved in) while it lives, by this process or any other: the command
// interpreter, the programs it starts, an emulator writing through to the
// host. Made by Platform::watch_current_directory().
class CreationWatch {
 public:
  virtual ~CreationWatch() = default;
  // Whether a file of this name (a DOS name: any letter case) appeared since
  // the watch began; none when the watch cannot tell (it could not be set up,
  // or it lost events and did not see this one).
  virtual std::optional<bool> appeared(std::string_view dos_name) = 0;
  // Ends the watching once the batch file has ended: appeared answers from
  // what was seen until now. Ended early, the system's side of the watch can
  // be let go of in the background while the run cleans up.
  virtual void stop() {}
};

}  // namespace platform
