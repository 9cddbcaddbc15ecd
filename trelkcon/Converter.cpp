#include "trelkcon/Converter.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelkcon {

int run_trelkcon(platform::Platform&, const std::vector<std::string>&) { return 1; }

}  // namespace trelkcon
