#pragma once
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace trelk {

struct RunState;

// One whole run of TRELK. args[0] is the program name. Returns the exit
// status: 0 when no error was reported, 1 when TRELK reported one, 2 when
// the batch file ran and a compile step or the link failed.
int run_trelk(platform::Platform& os, const std::vector<std::string>& args);
// The same, for a process that ends with the run: the run's state is left as
// it is (still reachable) instead of being freed piece by piece.
int run_trelk_to_exit(platform::Platform& os, const std::vector<std::string>& args);
// Removes the temporary files as the run made them.
void clean_up_temporaries(RunState& rs);

}  // namespace trelk
