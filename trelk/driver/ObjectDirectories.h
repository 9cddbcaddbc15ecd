#pragma once

namespace trelk {

struct RunState;

// Creates, before the batch file runs, each directory that an object of its
// compile steps goes into and that does not exist yet (OBJDIR OBJDBG on a
// fresh checkout), saying so; a compiler would otherwise fail on every
// source. False (reported) when one cannot be made: the batch file would
// only fail.
bool make_object_directories(RunState& rs);

}  // namespace trelk
