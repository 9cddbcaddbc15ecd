#pragma once

namespace trelk {

struct RunState;

// When the control phase closes, the paths and extensions are settled: hands
// the platform every path the rest of the command file's FILE, LFILE and INC
// lines will most likely have stamped (each source along its search lists,
// its object in the object directory, each include file once along its
// lists), so that it can take the stamps ahead, all at once. Only a hint:
// what the source commands then ask for, and find, is unchanged by it.
void prefetch_stamps(RunState& rs);

}  // namespace trelk
