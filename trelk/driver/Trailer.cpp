#include "trelk/driver/Trailer.h"
#include "trelk/driver/RunState.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void write_trailer(RunState& rs) {}
void write_link_line(RunState& rs) {}

}  // namespace trelk
