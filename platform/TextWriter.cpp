#include "platform/TextWriter.h"

#include <string>

namespace platform {

void TextWriter::write(std::string_view text) {
  std::size_t lf = text.find('\n');
  // Most writes are a piece of a line: passed on without a copy.
  if (lf == std::string_view::npos) {
    write_raw(text);
    return;
  }
  // A line's end alone (the preprocessed file's every line): no copy.
  if (text.size() == 1) {
    ++lines_;
    write_raw("\r\n");
    return;
  }
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t from = 0;
  for (; lf != std::string_view::npos; lf = text.find('\n', from)) {
    ++lines_;
    out.append(text.substr(from, lf - from));
    out.append("\r\n");
    from = lf + 1;
  }
  out.append(text.substr(from));
  write_raw(out);
}

}  // namespace platform
