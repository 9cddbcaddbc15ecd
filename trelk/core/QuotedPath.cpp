#include "trelk/core/QuotedPath.h"

namespace trelk {

std::string quote_if_blank(std::string_view path) {
  if (path.find(' ') == std::string_view::npos) return std::string(path);
  std::string quoted;
  quoted.reserve(path.size() + 3);
  quoted.push_back('"');
  quoted.append(path);
  if (!path.empty() && path.back() == '\\') quoted.push_back('\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace trelk
