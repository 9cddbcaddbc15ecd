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

// What the built-in interpreter saw of one compile step while it ran.
struct StepReport {
  bool started = false;        // its first line ran
  bool finished = false;       // its last line ran to its end, with no interrupt and the batch file going on
  bool raised_marker = false;  // one of its lines wrote the error marker TKDUMMY.TK$
  friend bool operator==(const StepReport&, const StepReport&) = default;
};

// One report per compile step, in the order of the file.
using StepReports = std::vector<StepReport>;

}  // namespace platform
