// Windows twin of platform/posix/ProcessorCount.cpp.
#include "platform/tasks/ProcessorCount.h"

#include <windows.h>

#include <bitset>

namespace platform {

// Counts the set bits of this process's affinity mask, so a mask of 0b1011 gives 3; a failed query
// gives 0.
std::size_t allowed_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
  return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
}

}  // namespace platform
