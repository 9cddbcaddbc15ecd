/*
 * Stores definitions in two parallel vectors, where an entry's index fixes its number, and links
 * the entries that share a name into a chain reached by hash through live_. Adding extends the
 * chain's tail, finding reads its head, and removing moves the head on. Removed entries stay in
 * place, blanked, so later numbers do not shift.
 */
#include "trelk/core/IdentifierTable.h"

#include <new>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

void IdentifierTable::add(std::string name, std::string value) {
  const auto index = static_cast<std::uint32_t>(entries_.size());
  // NONE marks the end of a chain, so it cannot also be an index.
  if (index == NONE) throw std::bad_alloc();
  // The name is copied here because it is still needed below as the key.
  entries_.push_back(Identifier{name, std::move(value)});
  next_.push_back(NONE);
  if (name.empty()) return;
  auto [it, fresh] = live_.try_emplace(std::move(name), Chain{index, index});
  if (fresh) return;
  Chain& chain = it->second;
  // Removal can empty a chain yet leave its key in live_; last is then stale, and the new entry
  // becomes the head.
  if (chain.first == NONE)
    chain.first = index;
  else
    next_[chain.last] = index;
  chain.last = index;
}

std::optional<std::string> IdentifierTable::find(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  auto it = live_.find(std::string(name));
  if (it == live_.end() || it->second.first == NONE) return std::nullopt;
  return entries_[it->second.first].value;
}

void IdentifierTable::remove(std::string_view name) {
  if (name.empty()) return;
  auto it = live_.find(std::string(name));
  if (it == live_.end() || it->second.first == NONE) return;
  Chain& chain = it->second;
  Identifier& id = entries_[chain.first];
  id.name.clear();
  id.value.clear();
  // With entries 0 and 2 both named A, the first removal sets first to 2 and the second sets it to
  // NONE.
  chain.first = next_[chain.first];
}

std::optional<std::string> IdentifierTable::by_number(long n, bool want_value) const {
  std::size_t index = n <= 1 ? 0 : static_cast<std::size_t>(n - 1);
  if (index >= entries_.size()) return std::nullopt;
  return want_value ? entries_[index].value : entries_[index].name;
}

void IdentifierTable::clear() {
  entries_.clear();
  next_.clear();
  live_.clear();
}

bool add_identifier(RunState& rs, std::string name, std::string value) {
  try {
    rs.identifiers.add(std::move(name), std::move(value));
    return true;
  } catch (const std::bad_alloc&) {
    report_error(rs, "Internal error: Allocation error.");
    return false;
  }
}

}  // namespace trelk
