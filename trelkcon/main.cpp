#include <string>
#include <vector>

#include "platform/host/HostArguments.h"
#include "platform/host/HostPlatform.h"
#include "trelkcon/Converter.h"

int main(int argc, char** argv) {
  platform::HostPlatform host;
  std::vector<std::string> args = platform::host_arguments(argc, argv);
  return trelkcon::run_trelkcon(host, args);
}
