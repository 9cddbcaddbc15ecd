#pragma once
#include <string>
#include <string_view>

namespace platform::batch {

// Whether a file name holds "*" or "?".
bool has_wildcards(std::string_view name);

// Matches a file name (no directory) against a DOS pattern, ignoring letter
// case. Base name and extension are matched apart, as DOS does: "*" matches
// the rest of its part (characters after it in that part are ignored), "?"
// matches one character or the end of the part, and a pattern without a dot
// matches only names without an extension ("*" is "*." but "*.*" is all).
bool wildcard_match(std::string_view pattern, std::string_view name);

// Whether the pattern matches every name ("*.*" and its like).
bool matches_everything(std::string_view pattern);

// The name a Copy or Ren target pattern gives for a source name: "?" takes
// the source's character at that place, "*" the rest of the source's part,
// any other character stands for itself ("*.BAK" turns main.c into main.BAK).
std::string apply_wildcard_name(std::string_view pattern, std::string_view name);

}  // namespace platform::batch
