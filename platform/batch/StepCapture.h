#pragma once
#include <string>
#include <utility>
#include <vector>

namespace platform::batch {

// What a compile step run beside others wrote, held back until the steps
// before it are done: its console output as the console shows it, and what
// it appended (">>") to each file, by host path in the order first written.
struct StepCapture {
  std::string console;
  std::vector<std::pair<std::string, std::string>> appends;

  // The buffer for appends to a host file.
  std::string* appends_to(const std::string& host_path) {
    for (auto& [path, data] : appends)
      if (path == host_path) return &data;
    return &appends.emplace_back(host_path, std::string()).second;
  }
};

}  // namespace platform::batch
