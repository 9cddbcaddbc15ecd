#include <string>
#include <vector>

#include "platform/host/HostArguments.h"
#include "platform/host/HostPlatform.h"
#include "trelk/driver/RunSequence.h"

int main(int argc, char** argv) {
  // The process ends with the run: the platform's caches and the run's state
  // stay as they are (still reachable) rather than being freed piece by piece.
  static platform::HostPlatform* host = new platform::HostPlatform;
  std::vector<std::string> args = platform::host_arguments(argc, argv);
  return trelk::run_trelk_to_exit(*host, args);
}
