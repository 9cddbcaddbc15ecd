#pragma once
// Build planner, link file: what the link file has had written so far.
#include <string>
#include <vector>

namespace trelk {

// A library as found: found_dir + base name + ".LIB".
struct LibraryEntry {
  std::string path;
};

// The link file's progress and the libraries to name at its end.
struct LinkFileState {
  bool first_entry = true;  // no object entry yet: a response file needs no "+" in front
  std::vector<LibraryEntry> library_list;
};

}  // namespace trelk
