#pragma once
#include <string>
#include <string_view>

namespace trelk {

// A name split into its parts, cut to the format's limits (directory 129,
// base name 8, extension 4 characters).
struct NameParts {
  std::string drive;
  std::string directory;
  std::string base;
  std::string extension;
};

// Splits a name as written in the command file into its parts, cut as above.
NameParts split_name(std::string_view name);

}  // namespace trelk
