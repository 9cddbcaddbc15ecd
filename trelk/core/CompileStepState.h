#pragma once
// Compile steps: the parts of the step being written, which the F macro draws from.
#include <string>

namespace trelk {

// The current step's source as directory, base name and extension.
struct CompileStepState {
  std::string dir;
  std::string name;
  std::string ext;
  std::string clp_ext;  // the members' extension while the step compiles a CLP sequence
};

}  // namespace trelk
