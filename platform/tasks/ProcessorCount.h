#pragma once
#include <cstddef>

namespace platform {

// How many processors this process may run on (an affinity mask, as taskset
// or start /affinity sets it, narrows them); 0 when the host cannot tell.
std::size_t allowed_processors();

}  // namespace platform
