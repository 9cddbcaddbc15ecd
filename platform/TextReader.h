#pragma once
#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

// A text-mode input stream over a whole file held in memory: CR LF reads as a
// line feed and a Ctrl-Z byte ends the file, as DOS text mode does. Positions
// are offsets into the translated text, so tell/seek round-trip exactly.
class TextReader {
 public:
  // raw: the file's bytes as stored on disk.
  explicit TextReader(const std::string& raw);

  // The next character (0..255), or -1 at the end of the file. Inline: the
  // command-file reader takes every character through here.
  int get() { return position_ < text_.size() ? static_cast<unsigned char>(text_[position_++]) : -1; }
  // The current position, or -1 when it cannot be taken.
  long tell() const { return static_cast<long>(position_); }
  // Moves to a position taken by tell(); false when it cannot be set.
  bool seek(long position);
  // The text not read yet, for readers that take a line at a time; valid until
  // the next seek or skip.
  std::string_view rest() const { return std::string_view(text_).substr(position_); }
  // Moves past n characters of rest().
  void skip(std::size_t n) { position_ += std::min(n, text_.size() - position_); }
  // The translated text, for tests.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace platform
