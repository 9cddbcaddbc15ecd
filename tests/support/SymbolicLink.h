#pragma once
// Symbolic links for the tests that plant them where a run may meet them.
// The parts that differ by host live in tests/support/posix/ and
// tests/support/windows/, picked by folder.
#include <string>

namespace testsupport {

// Makes a symbolic link of a file at link_path that names target_path (which
// need not exist). Empty once the link is there; else why the host made none.
std::string make_file_symlink(const std::string& link_path, const std::string& target_path);

}  // namespace testsupport
