#include "platform/BatchInterpreter.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace platform {

int run_builtin_interpreter(HostPaths&, std::string_view) { return -1; }

}  // namespace platform
