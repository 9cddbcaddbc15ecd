#pragma once
// The limits of the command-file format, enforced where text is taken in.
#include <cstddef>

namespace trelk {

inline constexpr std::size_t MAX_READ_LINE = 253;        // characters per read
inline constexpr std::size_t MAX_LINE = 254;             // after macro expansion
inline constexpr std::size_t MAX_TEXT = 254;             // stored paths, lists, values
inline constexpr std::size_t MAX_MESSAGE = 254;          // a composed message
inline constexpr std::size_t MAX_IDENTIFIER_LENGTH = 31;  // identifier names
inline constexpr std::size_t MAX_VALUE_LENGTH = 254;      // identifier values
inline constexpr std::size_t MAX_EXTENSION = 4;          // period included
inline constexpr std::size_t MAX_BASE_NAME = 8;
inline constexpr std::size_t MAX_DIRECTORY = 129;
inline constexpr int MAX_COND_NESTING = 16;              // /IFDEF levels
inline constexpr std::size_t EXPANDED_LINE_MAX = MAX_LINE;  // the expander's output

// "No position" for arg_end and alike.
inline constexpr std::size_t NO_POSITION = static_cast<std::size_t>(-1);

}  // namespace trelk
