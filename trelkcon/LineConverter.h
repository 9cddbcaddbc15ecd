#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/TextReader.h"

namespace trelkcon {

// The most characters one read takes from a line; a longer physical line is
// converted as several lines.
inline constexpr std::size_t MAX_READ_LENGTH = 253;

// Reads the next line as a 254-byte line buffer would: up to and including
// the line feed, at most MAX_READ_LENGTH characters, cut at the first NUL.
// None when nothing is left; a last line without a line end is returned as
// a line.
std::optional<std::string> read_line(platform::TextReader& in);

// Converts one line (without its line feed) to the current command-file
// format; only the first word is looked at.
std::string convert_line(std::string_view line);

}  // namespace trelkcon
