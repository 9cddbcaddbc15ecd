#pragma once
#include <cstddef>
#include <vector>

namespace platform {

// The lines of one compile step in the batch file TRELK wrote (for one
// source, a CLP group, a rule or a block): 0-based line numbers, both ends
// included. Everything outside the steps runs in order, one line at a time.
struct StepLines {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const StepLines&, const StepLines&) = default;
};

// A batch file's compile steps, in the order of the file, none overlapping.
using CompileSteps = std::vector<StepLines>;

}  // namespace platform
