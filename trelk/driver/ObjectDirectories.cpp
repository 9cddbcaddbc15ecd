#include "trelk/driver/ObjectDirectories.h"

#include <string>
#include <vector>

#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// The directory part of an object path, without its last separator; empty
// for the current directory.
std::string directory_of(const std::string& path) {
  const platform::PathParts parts = platform::split_path(path);
  std::string dir = parts.drive + parts.directory;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir == "." || (dir.size() == 2 && dir[1] == ':')) return "";
  return dir;
}

// The directories from the top down to dir itself ("OBJ", "OBJ\DEBUG"),
// leaving out a drive alone and the root.
std::vector<std::string> directories_down_to(const std::string& dir) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\' && dir[i] != '/') continue;
    std::string prefix = dir.substr(0, i);
    if (prefix.empty() || prefix.back() == ':' || prefix == "." || prefix == "..") continue;
    out.push_back(std::move(prefix));
  }
  return out;
}

}  // namespace

bool make_object_directories(RunState& rs) {
  std::vector<std::string> done;
  for (const CompileStepState::Object& object : rs.step.objects) {
    const std::string dir = directory_of(object.path);
    if (dir.empty()) continue;
    bool seen = false;
    for (const std::string& d : done) seen = seen || d == dir;
    if (seen) continue;
    done.push_back(dir);
    if (rs.os.directory_exists(dir)) continue;
    for (const std::string& step : directories_down_to(dir)) {
      if (rs.os.directory_exists(step)) continue;
      if (!rs.os.make_directory(step)) {
        emit_message(rs, 0, compose("Unable to create the object directory %s.", {step}));
        return false;
      }
    }
    emit_message(rs, 0, compose("Created the object directory %s.", {dir}));
  }
  return true;
}

}  // namespace trelk
