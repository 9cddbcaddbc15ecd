#include "platform/TextReader.h"

#include <string_view>

namespace platform {

TextReader::TextReader(const std::string& raw) {
  std::string_view in(raw);
  if (std::size_t eof = in.find('\x1a'); eof != std::string_view::npos) in = in.substr(0, eof);  // Ctrl-Z ends a text file
  text_.reserve(in.size());
  // Copied a run at a time: only the CR of a CR LF pair is left out.
  std::size_t from = 0;
  for (std::size_t cr = in.find("\r\n"); cr != std::string_view::npos; cr = in.find("\r\n", from)) {
    text_.append(in.substr(from, cr - from));
    from = cr + 1;
  }
  text_.append(in.substr(from));
}

bool TextReader::seek(long position) {
  if (position < 0 || static_cast<std::size_t>(position) > text_.size()) return false;
  position_ = static_cast<std::size_t>(position);
  return true;
}

}  // namespace platform
