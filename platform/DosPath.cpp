#include "platform/DosPath.h"

namespace platform {

std::string dos_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = dos_upper(c);
  return out;
}

PathPartViews split_path_views(std::string_view path) {
  PathPartViews parts;
  std::size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    pos = 2;
  }
  std::size_t last_sep = std::string_view::npos;
  for (std::size_t i = pos; i < path.size(); ++i)
    if (path[i] == '\\' || path[i] == '/') last_sep = i;
  std::size_t name_start = pos;
  if (last_sep != std::string_view::npos) {
    parts.directory = path.substr(pos, last_sep + 1 - pos);
    name_start = last_sep + 1;
  }
  std::string_view name = path.substr(name_start);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    parts.base = name;
  } else {
    parts.base = name.substr(0, dot);
    parts.extension = name.substr(dot);
  }
  return parts;
}

PathParts split_path(std::string_view path) {
  PathPartViews views = split_path_views(path);
  return {std::string(views.drive), std::string(views.directory), std::string(views.base),
          std::string(views.extension)};
}

std::string join_path(const PathParts& parts) {
  return parts.drive + parts.directory + parts.base + parts.extension;
}

}  // namespace platform
