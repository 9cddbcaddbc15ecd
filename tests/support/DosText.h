#pragma once
#include <string>

namespace testsupport {

// "\n" to "\r\n", as a DOS editor would have saved the text.
inline std::string dos_text(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace testsupport
