#pragma once
// Compile steps: the parts of the step being written, which the F macro draws from.
#include <string>
#include <vector>

#include "platform/CompileSteps.h"

namespace trelk {

// The current step's source as directory, base name and extension.
struct CompileStepState {
  std::string dir;
  std::string name;
  std::string ext;
  std::string clp_ext;  // the members' extension while the step compiles a CLP sequence
  platform::CompileSteps written;  // the lines of every step in the batch file, for the interpreter
  // The object files the batch file's compile steps write, in batch order:
  // the one a step was writing when an interrupt cut it short is removed.
  struct Object {
    int step;          // number of the compile step, from 1
    std::string path;  // as the batch file names it
    // Its step's entry in written (what the interpreter reports on), or
    // NO_LINES when the step wrote no lines.
    std::size_t lines = NO_LINES;
  };
  static constexpr std::size_t NO_LINES = static_cast<std::size_t>(-1);
  std::vector<Object> objects;
  int step_count = 0;
  unsigned long marker_labels = 0;  // labels the NT error-marker lines have used
};

}  // namespace trelk
