#pragma once
#include <string>
#include <vector>

namespace platform {

// Files whose stamps a run will soon ask for: each name (a file name, no
// directory) in each of the directories (DOS paths; "" is the current one).
struct StampBatch {
  std::vector<std::string> directories;
  std::vector<std::string> names;
};

}  // namespace platform
