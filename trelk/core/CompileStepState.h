#pragma once
// Compile steps: the parts of the step being written, which the F macro draws from.
#include <string>

#include "platform/CompileSteps.h"

namespace trelk {

// The current step's source as directory, base name and extension.
struct CompileStepState {
  std::string dir;
  std::string name;
  std::string ext;
  std::string clp_ext;  // the members' extension while the step compiles a CLP sequence
  platform::CompileSteps written;  // the lines of every step in the batch file, for the interpreter
};

}  // namespace trelk
