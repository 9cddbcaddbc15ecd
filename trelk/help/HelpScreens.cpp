#include "trelk/help/HelpScreens.h"

#include <string>

#include "platform/DosPath.h"
#include "platform/Platform.h"
#include "trelk/help/HelpPages.h"

namespace trelk {

namespace {

constexpr std::string_view VERSION = "v4.1";
constexpr std::string_view RELEASE_DATE = "04/26/90";
constexpr std::string_view MAKER_CREDIT = "the TRELK developers";

// Only the first one or two characters of the selector count, in either case.
HelpPage choose_page(std::string_view selector) {
  const std::string key = platform::dos_upper(selector.substr(0, 2));
  const char second = key.size() > 1 ? key[1] : '\0';
  switch (key.empty() ? '\0' : key[0]) {
    case 'A': return HelpPage::about;
    case 'C': return second == '2' ? HelpPage::commands_2 : second == '3' ? HelpPage::commands_3 : HelpPage::commands_1;
    case 'E': return HelpPage::environment;
    case 'F': return HelpPage::flags;
    case 'M': return second == '2' ? HelpPage::macros_2 : HelpPage::macros_1;
    case 'V': return HelpPage::features;
    default: return HelpPage::usage;
  }
}

// Leading empty lines, banner, then the page's lines.
void print_page(platform::Platform& os, HelpPage page) {
  // The features page stands two lines lower than the others.
  os.print(page == HelpPage::features ? "\n\n\n\n" : "\n\n");
  show_banner(os);
  std::string text;
  for (std::string_view line : help_page_lines(page)) {
    text.append(line);
    text.push_back('\n');
  }
  os.print(text);
}

}  // namespace

void show_banner(platform::Platform& os) {
  std::string line = "TRELK  ";
  line.append(VERSION).append(",  ").append(RELEASE_DATE).append("  ").append(MAKER_CREDIT);
  line.append(".  A unified MAKE utility.  Help: /?ACEFMV\n");
  os.print(line);
}

void show_usage(platform::Platform& os) { print_page(os, HelpPage::usage); }

void show_help(platform::Platform& os, std::string_view selector) { print_page(os, choose_page(selector)); }

}  // namespace trelk
