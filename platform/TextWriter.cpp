#include "platform/TextWriter.h"

namespace platform {

void TextWriter::write(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  write_raw(out);
}

}  // namespace platform
