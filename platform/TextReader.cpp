#include "platform/TextReader.h"

namespace platform {

TextReader::TextReader(const std::string& raw) {
  text_.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\x1a') break;  // Ctrl-Z ends a text file
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text_.push_back(c);
  }
}

int TextReader::get() {
  if (position_ >= text_.size()) return -1;
  return static_cast<unsigned char>(text_[position_++]);
}

long TextReader::tell() const { return static_cast<long>(position_); }

bool TextReader::seek(long position) {
  if (position < 0 || static_cast<std::size_t>(position) > text_.size()) return false;
  position_ = static_cast<std::size_t>(position);
  return true;
}

}  // namespace platform
