#include "platform/dosbox/FinalScreen.h"

#include <map>

namespace platform::batch {

namespace {

// Lines of a text, split at CR, LF or CR LF, without trailing blanks.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::string line;
  auto flush = [&] {
    std::size_t end = line.find_last_not_of(' ');
    out.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      flush();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c == '\0' ? ' ' : c);
    }
  }
  if (!line.empty()) flush();
  return out;
}

}  // namespace

std::vector<std::string> unshown_screen_lines(std::string_view screen, std::string_view shown) {
  std::map<std::string, int> seen;
  for (const std::string& line : lines_of(shown))
    if (!line.empty()) ++seen[line];
  std::vector<std::string> rows = lines_of(screen);
  std::vector<bool> keep(rows.size(), false);
  std::size_t first = rows.size(), last = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    auto it = seen.find(rows[i]);
    if (it != seen.end() && it->second > 0) {
      --it->second;
      continue;
    }
    keep[i] = true;
    if (first == rows.size()) first = i;
    last = i;
  }
  std::vector<std::string> out;
  for (std::size_t i = first; i < rows.size() && i <= last; ++i)
    if (keep[i] || rows[i].empty()) out.push_back(rows[i]);
  return out;
}

}  // namespace platform::batch
