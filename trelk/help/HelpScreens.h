#pragma once
#include <string_view>

namespace platform { class Platform; }

namespace trelk {

// The banner line.
void show_banner(platform::Platform& os);
// The usage page (leading empty lines, banner, page).
void show_usage(platform::Platform& os);
// The page chosen by the selector (text behind the "?").
void show_help(platform::Platform& os, std::string_view selector);

}  // namespace trelk
