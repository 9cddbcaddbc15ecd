#pragma once
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace trelkcon {

// One whole run of TRELKCON. args[0] is the program name; returns the exit status.
int run_trelkcon(platform::Platform& os, const std::vector<std::string>& args);

}  // namespace trelkcon
