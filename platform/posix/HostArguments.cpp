#include "platform/host/HostArguments.h"

extern char** environ;

namespace platform {

std::vector<std::string> host_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::vector<std::string> host_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace platform
