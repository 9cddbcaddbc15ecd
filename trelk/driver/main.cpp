#include <string>
#include <vector>

#include "platform/HostPlatform.h"
#include "trelk/driver/RunSequence.h"

int main(int argc, char** argv) {
  platform::HostPlatform host;
  std::vector<std::string> args(argv, argv + argc);
  return trelk::run_trelk(host, args);
}
