#pragma once
#include <string>
#include <string_view>

namespace platform {

// DOS upper-casing: only a-z change.
inline char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string dos_upper(std::string_view text);

// A path name split the DOS way, without any length cuts.
struct PathParts {
  std::string drive;      // "C:" when the second character is ':', else empty
  std::string directory;  // up to and including the last '\' or '/'
  std::string base;       // final component up to its last '.'
  std::string extension;  // from the last '.' of the final component on, dot included
};

// The same parts as views into the path: splitting copies nothing.
struct PathPartViews {
  std::string_view drive;
  std::string_view directory;
  std::string_view base;
  std::string_view extension;
};

// Splits a path into views of its drive, directory, base name and extension.
PathPartViews split_path_views(std::string_view path);

// Splits a path into drive, directory, base name and extension.
PathParts split_path(std::string_view path);

// Joins the parts again (drive + directory + base + extension).
std::string join_path(const PathParts& parts);

}  // namespace platform
