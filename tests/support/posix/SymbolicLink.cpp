#include "tests/support/SymbolicLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

std::string make_file_symlink(const std::string& link_path, const std::string& target_path) {
  if (::symlink(target_path.c_str(), link_path.c_str()) != 0) return std::string("symlink: ") + std::strerror(errno);
  struct stat st;
  if (::lstat(link_path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return "symlink made no link";
  return {};
}

}  // namespace testsupport
