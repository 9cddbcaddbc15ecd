#include "platform/batch/DirectLauncher.h"

namespace platform::batch {

std::string DirectLauncher::argument(HostPaths& paths, std::string_view word) const {
  return host_argument(paths, word);
}

StartedProgram DirectLauncher::start(const std::string& host_path, const std::vector<std::string>& arguments,
                                     const Environment& env, const ProgramStreams& streams) const {
  return start_host_program(host_path, arguments, env, streams);
}

}  // namespace platform::batch
