#include "platform/batch/ProgramSearch.h"

#include "platform/DosPath.h"
#include "platform/PathVariable.h"
#include "platform/host/HostPaths.h"
#include "platform/batch/DosWildcard.h"
#include "platform/batch/Environment.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/HostIo.h"

namespace platform::batch {

namespace {

std::string in_directory(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  // No backslash after a bare drive: "C:" gives "C:X", relative to that drive's current directory,
  // where "C:\X" would name the root.
  if (last == '\\' || last == '/' || last == ':') return dir + name;
  return dir + "\\" + name;
}

}  // namespace


std::optional<FoundProgram> find_program(HostPaths& paths, std::string_view name,
                                         const Environment& env) {
  if (name.empty() || has_wildcards(name)) return std::nullopt;
  PathParts parts = split_path(name);
  if (parts.base.empty() && parts.extension.empty()) return std::nullopt;
  std::string ext = dos_upper(parts.extension);
  std::string file = parts.base + parts.extension;

  // The candidates in one directory, in DOS's order; the flag marks a name
  // without a DOS program extension, which only a host program may bear.
  struct Candidate {
    std::string name;
    bool host_only;
  };
  std::vector<Candidate> candidates;
  if (ext == ".COM" || ext == ".EXE" || ext == ".BAT") {
    candidates.push_back({file, false});
  } else {
    if (ext.empty())
      for (const char* e : {".COM", ".EXE", ".BAT"}) candidates.push_back({file + e, false});
    candidates.push_back({file, true});
  }

  std::vector<std::string> dirs;
  if (!parts.drive.empty() || !parts.directory.empty()) {
    dirs.push_back(parts.drive + parts.directory);
  } else {
    dirs.push_back("");
    if (auto path = env.get("PATH"))
      for (std::string& d : path_directories(*path)) dirs.push_back(std::move(d));
  }

  for (const std::string& dir : dirs) {
    for (const Candidate& c : candidates) {
      auto host = paths.resolve_existing(in_directory(dir, c.name));
      if (!host || !is_normal_file(*host)) continue;
      if (c.host_only && !is_host_program(*host)) continue;
      std::string found_ext = dos_upper(split_path(*host).extension);
      return FoundProgram{*host, !c.host_only && found_ext == ".BAT"};
    }
  }
  return std::nullopt;
}

}  // namespace platform::batch
