/*
 * Recognises two kinds of command-line word by their text, asking the platform only whether a
 * directory exists.
 */
#include "platform/CommandLineWord.h"

namespace platform {

bool is_host_absolute_path(Platform& os, std::string_view argument) {
  if (argument.size() < 3 || argument.front() != '/') return false;
  const std::size_t second = argument.find('/', 1);
  // A second slash at index 1, as in "//x", leaves an empty name between the slashes.
  if (second == std::string_view::npos || second == 1) return false;
  return os.is_host_directory(argument.substr(0, second));
}

std::string_view gnu_request(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--help" || args[i] == "--version") return args[i];
  return {};
}

}  // namespace platform
