#pragma once
#include <span>
#include <string_view>

namespace trelk {

// The pages TRELK can print on request.
enum class HelpPage {
  usage,
  about,
  commands_1,
  commands_2,
  commands_3,
  environment,
  flags,
  macros_1,
  macros_2,
  features
};

// The lines a page prints after the banner, each without its line end.
std::span<const std::string_view> help_page_lines(HelpPage page);

}  // namespace trelk
