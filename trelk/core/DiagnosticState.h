#pragma once
// Driver, diagnostics: the error state and the line that messages name.
#include <string>
#include <unordered_set>

namespace trelk {

// Whether the pass has reported an error, where it reads, and whether the control phase is open.
struct DiagnosticState {
  bool error_flag = false;
  int line_number = 0;
  bool control_phase = false;  // until the first source, object, library, CLP or SECTION command
  // The warnings given so far: a line read again (a block per name, an EXT
  // rule per source) warns once.
  std::unordered_set<std::string> warnings_given;
};

}  // namespace trelk
