#pragma once
// Build planner: what the source commands have planned, the stamps asked for, the tools' kinds.
#include <optional>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/FileStamp.h"

namespace trelk {

// Form of the link file.
enum LinkerKind { LINKER_KIND_LINK, LINKER_KIND_PLINK86, LINKER_KIND_BLINKER };

// A source the batch file copies into the current directory.
struct CopiedSource {
  std::string base_name;  // at most 8 characters
  std::string extension;  // at most 4 characters, dot included
};

// An include file as an INC line names it: its own directory (drive
// included), base name and extension; looked up without making a key.
struct IncludeName {
  std::string directory, base, extension;
};
struct IncludeNameView {
  std::string_view directory, base, extension;
  IncludeNameView(std::string_view d, std::string_view b, std::string_view e) : directory(d), base(b), extension(e) {}
  IncludeNameView(const IncludeName& n) : directory(n.directory), base(n.base), extension(n.extension) {}
};
struct IncludeNameHash {
  using is_transparent = void;
  std::size_t operator()(IncludeNameView n) const {
    // Short texts: one FNV-1a pass over all three, a separator between them.
    std::uint64_t h = 14695981039346656037ull;
    for (std::string_view part : {n.directory, n.base, n.extension}) {
      for (char c : part) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      h = (h ^ 0xFFu) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
  }
};
struct IncludeNameEqual {
  using is_transparent = void;
  bool operator()(IncludeNameView a, IncludeNameView b) const {
    return a.directory == b.directory && a.base == b.base && a.extension == b.extension;
  }
};

// The planner's own part of the run.
struct PlannerState {
  bool compile_needed = false;
  int source_count = 0;  // sources planned; while the pass runs, one more than that
  std::string first_object_name;  // the response file's output name when OUTPUT gave none
  std::vector<CopiedSource> copied_source_list;
  // --explain: why each compile step runs, in batch-file order.
  std::vector<std::string> compile_causes;
  // --explain: why the open CLP group is compiled; empty while no member needs it.
  std::string group_cause;
  // Include files looked up so far, by directory, base name and extension as
  // written: each is searched for once however many sources name it.
  std::unordered_map<IncludeName, std::optional<platform::FileStamp>, IncludeNameHash, IncludeNameEqual>
      include_stamps;
  // Every stamp the planner asked DOS for, by upper-cased path: planning
  // changes none of the files it looks up, so each is asked for once. Not
  // used on a platform that keeps the stamps itself (one cache, not two).
  std::unordered_map<std::string, std::optional<platform::FileStamp>> file_stamps;
  // The environment variables the file locator read, by name: nothing changes
  // TRELK's environment while the plan is made, so each is read once.
  std::vector<std::pair<std::string, std::optional<std::string>>> locator_environment;
  // Objects an earlier run's journal does not trust (a step that failed, or
  // never finished), by journal_key: compiled again whatever their stamps.
  std::unordered_set<std::string> distrusted_objects;
  // The OBJALT directory chosen for the current source (file locator).
  std::string alt_object_dir;
  bool alt_object_dir_active = false;
  // Clipper version and linker kind, settled when the control phase closes.
  LinkerKind linker_kind = LINKER_KIND_LINK;
  // What the accepted Clipper version supports.
  bool clipper_single_module = false;
  bool clipper_accepts_o = false;
  bool clipper_accepts_q = false;
  bool clipper_accepts_t = false;
};

}  // namespace trelk
