#include "trelk/planner/StampPrefetch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/DosPath.h"
#include "platform/StampBatch.h"
#include "trelk/core/Limits.h"
#include "trelk/core/NameList.h"
#include "trelk/core/NameParts.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// The elements of a ";"-separated path list as the file locator forms them:
// cut to element_limit, with a "\" behind every non-empty one.
void add_elements(std::vector<std::string>& out, std::string_view list, std::size_t element_limit) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = list.find(';', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string element(list.substr(pos, std::min(end - pos, element_limit)));
    if (!element.empty() && element.back() != '\\') element.push_back('\\');
    out.push_back(std::move(element));
    if (end >= list.size()) return;
    pos = end + 1;
  }
}

// The lists searched after a name's own directory: the environment variable's, then the path list's.
std::vector<std::string> later_lists(RunState& rs, std::string_view env_name, std::string_view second_list) {
  std::vector<std::string> out;
  if (std::optional<std::string> value = rs.os.get_env(env_name)) add_elements(out, *value, MAX_TEXT);
  if (!second_list.empty()) add_elements(out, second_list, std::string_view::npos);
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether a command word (upper-cased) is one whose names the pass stamps.
enum class Names { none, source, lsource, include };
Names names_of(std::string_view word) {
  // Compared letter by letter in upper case: no copy of the word per line.
  auto is = [word](std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (platform::dos_upper(word[k]) != upper[k]) return false;
    return true;
  };
  if (is("FILE") || is("{FILE")) return Names::source;
  if (is("LFILE") || is("{LFILE")) return Names::lsource;
  if (is("INC")) return Names::include;
  return Names::none;
}

// What a scan files its names by: the settings of the closed control phase.
struct ScanSettings {
  const RunState& rs;
  std::vector<std::string> source_lists;
  std::vector<std::string> include_lists;
  std::string object_dir;
};

// The batches a scan of lines fills: one per kind of name and own
// directory, the directories once, the names many.
class Gatherer {
 public:
  explicit Gatherer(const ScanSettings& settings) : settings_(settings) {
    objects_ = batch('O', settings.object_dir, nullptr);
  }

  // Files the names of the lines in text.
  void scan(std::string_view rest) {
    while (!rest.empty()) {
      std::size_t eol = rest.find('\n');
      std::string_view line = rest.substr(0, eol);
      rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
      std::size_t i = 0;
      while (i < line.size() && is_blank(line[i])) ++i;
      std::size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      if (i - start > 6) continue;
      Names kind = names_of(line.substr(start, i - start));
      if (kind == Names::none) continue;
      // The names, cut as the commands cut them (quotes hold blanks and commas).
      std::string_view list = line.substr(i);
      std::size_t cursor = 0;
      bool more = true;
      while (more && cursor < list.size()) {
        while (cursor < list.size() && is_blank(list[cursor])) ++cursor;
        if (cursor >= list.size()) break;
        std::size_t next = 0;
        std::string name = next_list_name(list, cursor, more, next);
        cursor = next;
        if (!name.empty()) file(kind, std::move(name));
      }
    }
  }

  std::vector<platform::StampBatch>& batches() { return batches_; }

 private:
  // The batch of a kind of name and own directory, made on first use.
  std::size_t batch(char kind, const std::string& own, const std::vector<std::string>* lists) {
    // Names in a row mostly share their batch: the last one is kept aside, not hashed again.
    if (!last_key_.empty() && last_key_[0] == kind && std::string_view(last_key_).substr(1) == own)
      return last_batch_;
    last_key_ = kind + own;
    auto [slot, fresh] = batch_of_.try_emplace(last_key_, batches_.size());
    last_batch_ = slot->second;
    if (fresh) {
      batches_.emplace_back();
      batches_.back().directories.push_back(own);
      if (lists != nullptr)
        batches_.back().directories.insert(batches_.back().directories.end(), lists->begin(), lists->end());
    }
    return slot->second;
  }
  // A name named twice costs the platform only a lookup: only include
  // names, each named by many sources, are passed once.
  void file(Names kind, std::string name) {
    if (kind == Names::include && !includes_seen_.insert(name).second) return;
    NameParts parts = split_name(name);
    if (parts.base.empty()) return;
    std::string own = parts.drive + parts.directory;
    const RunState& rs = settings_.rs;
    if (kind == Names::include) {
      add(batch('I', own, &settings_.include_lists),
          parts.base + (parts.extension.empty() ? rs.run.include_ext : parts.extension));
      return;
    }
    if (kind == Names::lsource) own = rs.control.ldir + "\\";
    add(batch(kind == Names::lsource ? 'L' : 'S', own, &settings_.source_lists),
        parts.base + (parts.extension.empty() ? rs.run.source_ext : parts.extension));
    add(objects_, parts.base + ".OBJ");
  }
  void add(std::size_t b, std::string file) { batches_[b].names.push_back(std::move(file)); }

  const ScanSettings& settings_;
  std::vector<platform::StampBatch> batches_;
  std::unordered_map<std::string, std::size_t> batch_of_;
  std::string last_key_;
  std::size_t last_batch_ = 0;
  std::unordered_set<std::string> includes_seen_;
  std::size_t objects_ = 0;
};

// The first lines, whose names tell the platform which directories to start
// reading while the rest is scanned: about as many as one screen of blocks.
constexpr std::size_t FIRST_PART = 4096;

}  // namespace

void prefetch_stamps(RunState& rs) {
  if (!rs.run.input_stream) return;
  const std::string& text = rs.run.input_stream->text();
  long here = rs.run.input_stream->tell();
  if (here < 0 || static_cast<std::size_t>(here) >= text.size()) return;

  ScanSettings settings{rs, later_lists(rs, "PRG", rs.control.fpath), later_lists(rs, "INCLUDE", rs.control.ipath),
                        rs.control.objdir};
  if (!settings.object_dir.empty()) settings.object_dir.push_back('\\');
  std::string_view rest(text);
  rest.remove_prefix(static_cast<std::size_t>(here));

  // The directories of the first names are read while the rest is scanned.
  if (rest.size() > FIRST_PART) {
    std::size_t eol = rest.find('\n', FIRST_PART);
    Gatherer first(settings);
    first.scan(rest.substr(0, eol));
    rs.os.prepare_prefetch(first.batches());
  }
  Gatherer all(settings);
  all.scan(rest);
  rs.os.prefetch_stamps(all.batches());
}

}  // namespace trelk
