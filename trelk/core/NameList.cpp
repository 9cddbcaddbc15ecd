/*
 * Cuts one name per call off a comma-separated list, the caller passing next back as cursor while
 * more is set.
 */
#include "trelk/core/NameList.h"

namespace trelk {

std::string next_list_name(std::string_view text, std::size_t cursor, bool& more, std::size_t& next) {
  if (cursor > text.size()) cursor = text.size();
  std::string_view rest = text.substr(cursor);
  std::size_t comma = rest.find(',');
  if (comma != std::string_view::npos) {
    more = true;
    next = cursor + comma + 1;
    // Blanks before a comma are kept: "A B,C" gives "A B" and next 4.
    return std::string(rest.substr(0, comma));
  }
  more = false;
  next = text.size();
  std::size_t blank = rest.find(' ');
  return std::string(rest.substr(0, blank));
}


}  // namespace trelk
