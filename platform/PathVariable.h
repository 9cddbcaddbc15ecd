#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The directories of a PATH value: separated by ";" as on DOS, and by ":"
// inside an entry written the host's way ("/usr/bin:/bin").
std::vector<std::string> path_directories(std::string_view value);

}  // namespace platform
