#include "trelkcon/LineConverter.h"

#include <algorithm>

#include "platform/DosPath.h"

namespace trelkcon {

std::optional<std::string> read_line(platform::TextReader& in) {
  std::string chunk;
  while (chunk.size() < MAX_READ_LENGTH) {
    int c = in.get();
    // A last line without line end is converted like the others.
    if (c < 0) {
      if (chunk.empty()) return std::nullopt;
      break;
    }
    chunk.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  std::size_t end = chunk.find_first_of(std::string_view("\n\0", 2));
  if (end != std::string::npos) chunk.resize(end);
  return chunk;
}

std::string convert_line(std::string_view line) {
  std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) start = line.size();
  std::string_view blanks = line.substr(0, start);
  std::size_t blank = line.find(' ', start);
  std::string_view word = line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
  std::optional<std::string_view> rest;
  if (blank != std::string_view::npos) rest = line.substr(blank + 1);

  std::string upper = platform::dos_upper(word);
  std::string out(blanks);
  if (upper.compare(0, 3, "MAP") == 0) {
    out += "LINKMAP";
    if (rest) {
      std::string_view argument = *rest;
      // Text up to the first "=" goes: "MAP = A" becomes "LINKMAP A".
      if (std::size_t eq = argument.find('='); eq != std::string_view::npos) {
        argument = argument.substr(eq + 1);
        // An all-blank argument gives npos here, so the size caps it.
        argument.remove_prefix(std::min(argument.find_first_not_of(' '), argument.size()));
      }
      out += ' ';
      out += argument;
    }
    return out;
  }
  // The caller still writes a line end, leaving an empty line.
  if (upper == "LINKOPT") return std::string();
  if (upper == "PATH")
    out += "FPATH";
  else if (upper == "LIB")
    out += "LIBRARY";
  else
    out += word;
  if (rest) {
    out += ' ';
    out += *rest;
  }
  return out;
}

}  // namespace trelkcon
