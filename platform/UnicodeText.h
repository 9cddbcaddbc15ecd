#pragma once
// Text files saved by Windows editors: UTF-8 or UTF-16 with a byte-order
// mark. DOS text has none, so a mark at the start tells the encoding.
#include <string>
#include <string_view>

namespace platform {

// How a file's bytes are encoded, by the mark they begin with.
enum class TextEncoding { dos, utf8, utf16le, utf16be };

// The encoding of a file's bytes: dos when they begin with no mark.
TextEncoding encoding_of(std::string_view bytes);

// The UTF-16 text of bytes in one of the Unicode encodings, the mark left
// out. A malformed UTF-8 sequence or a lone surrogate becomes U+FFFD; an odd
// last byte of UTF-16 is dropped.
std::u16string utf16_of(std::string_view bytes, TextEncoding encoding);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view text);

}  // namespace platform
