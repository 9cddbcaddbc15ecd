#include "trelk/core/NameList.h"

namespace trelk {

namespace {

// The position of the first of the given characters in text from pos that
// stands outside double quotes, or npos.
std::size_t find_unquoted(std::string_view text, std::size_t pos, char wanted) {
  bool quoted = false;
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '"')
      quoted = !quoted;
    else if (!quoted && text[pos] == wanted)
      return pos;
  }
  return std::string_view::npos;
}

// The text without its double quotes.
std::string without_quotes(std::string_view text) {
  // Most names hold no quote: one copy, not a character at a time.
  if (text.find('"') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '"') out.push_back(c);
  return out;
}

}  // namespace

std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next) {
  if (cursor > text.size()) cursor = text.size();
  std::size_t comma = find_unquoted(text, cursor, ',');
  if (comma != std::string_view::npos) {
    more = true;
    next = comma + 1;
    return without_quotes(text.substr(cursor, comma - cursor));
  }
  more = false;
  next = text.size();
  std::size_t end = 0;
  return cut_quoted_word(text, cursor, end);
}

std::string cut_quoted_word(std::string_view text, std::size_t cursor, std::size_t& end) {
  if (cursor > text.size()) cursor = text.size();
  end = find_unquoted(text, cursor, ' ');
  if (end == std::string_view::npos) end = text.size();
  return without_quotes(text.substr(cursor, end - cursor));
}

}  // namespace trelk
