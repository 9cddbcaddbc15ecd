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
  std::string script_first_file;  // a script's first FILE entry, unquoted and without extension
  bool script_output = false;     // a script holds an OUTPUT line
  std::vector<LibraryEntry> library_list;
};

}  // namespace trelk
