#pragma once
#include "platform/batch/ProgramLauncher.h"

namespace platform::batch {

// Starts the program file itself, its arguments in the host's spelling
// (host_argument): what every host does with its own programs.
class DirectLauncher : public ProgramLauncher {
 public:
  std::string argument(HostPaths& paths, std::string_view word) const override;
  StartedProgram start(const std::string& host_path, const std::vector<std::string>& arguments,
                       const Environment& env, const ProgramStreams& streams) const override;
};

}  // namespace platform::batch
