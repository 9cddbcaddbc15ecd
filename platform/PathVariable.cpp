#include "platform/PathVariable.h"

namespace platform {

namespace {

// An entry with a ':' anywhere but after a drive letter is a host list.
bool is_host_list(std::string_view entry) {
  if (!entry.empty() && entry[0] == '/') return true;
  std::size_t colon = entry.find(':');
  return colon != std::string_view::npos && colon != 1;
}

void split_into(std::string_view text, char sep, std::vector<std::string>& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> path_directories(std::string_view value) {
  std::vector<std::string> entries;
  split_into(value, ';', entries);
  std::vector<std::string> out;
  for (const std::string& e : entries) {
    if (is_host_list(e))
      split_into(e, ':', out);
    else
      out.push_back(e);
  }
  return out;
}

}  // namespace platform
