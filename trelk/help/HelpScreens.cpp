#include "trelk/help/HelpScreens.h"

#include "platform/Platform.h"

// Placeholder bodies so the tree links; the owner of this file replaces them.

namespace trelk {

void show_banner(platform::Platform& os) {}
void show_usage(platform::Platform& os) {}
void show_help(platform::Platform& os, std::string_view selector) {}

}  // namespace trelk
