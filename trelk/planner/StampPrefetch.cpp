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

}  // namespace

void prefetch_stamps(RunState& rs) {
  if (!rs.run.input_stream) return;
  const std::string& text = rs.run.input_stream->text();
  long here = rs.run.input_stream->tell();
  if (here < 0 || static_cast<std::size_t>(here) >= text.size()) return;

  const std::vector<std::string> source_lists = later_lists(rs, "PRG", rs.control.fpath);
  const std::vector<std::string> include_lists = later_lists(rs, "INCLUDE", rs.control.ipath);
  std::string object_dir = rs.control.objdir;
  if (!object_dir.empty()) object_dir.push_back('\\');

  // One batch per kind of name and own directory: the directories once, the names many.
  std::vector<platform::StampBatch> batches;
  std::unordered_map<std::string, std::size_t> batch_of;
  // Names in a row mostly share their batch: the last one is kept aside, not hashed again.
  std::string last_key;
  std::size_t last_batch = 0;
  auto batch = [&](char kind, const std::string& own, const std::vector<std::string>* lists) -> std::size_t {
    if (!last_key.empty() && last_key[0] == kind && std::string_view(last_key).substr(1) == own) return last_batch;
    last_key = kind + own;
    auto [slot, fresh] = batch_of.try_emplace(last_key, batches.size());
    last_batch = slot->second;
    if (fresh) {
      batches.emplace_back();
      batches.back().directories.push_back(own);
      if (lists != nullptr)
        batches.back().directories.insert(batches.back().directories.end(), lists->begin(), lists->end());
    }
    return slot->second;
  };
  // A name named twice costs the platform only a lookup: only include
  // names, each named by many sources, are passed once.
  auto add = [&](std::size_t b, std::string file) { batches[b].names.push_back(std::move(file)); };
  std::unordered_set<std::string> includes_seen;
  const std::size_t objects = batch('O', object_dir, nullptr);

  std::string_view rest(text);
  rest.remove_prefix(static_cast<std::size_t>(here));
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
      if (name.empty()) continue;
      if (kind == Names::include && !includes_seen.insert(name).second) continue;
      NameParts parts = split_name(name);
      if (parts.base.empty()) continue;
      std::string own = parts.drive + parts.directory;
      if (kind == Names::include) {
        add(batch('I', own, &include_lists), parts.base + (parts.extension.empty() ? rs.run.include_ext : parts.extension));
        continue;
      }
      if (kind == Names::lsource) own = rs.control.ldir + "\\";
      add(batch(kind == Names::lsource ? 'L' : 'S', own, &source_lists),
          parts.base + (parts.extension.empty() ? rs.run.source_ext : parts.extension));
      add(objects, parts.base + ".OBJ");
    }
  }
  rs.os.prefetch_stamps(batches);
}

}  // namespace trelk
