#include "platform/posix/EntryTable.h"

#include <algorithm>
#include <utility>

namespace platform::host_paths {

void EntryTable::erase(std::string_view name, const Settled&) {
  if (Slot* s = find(name)) {
    s->second.gone = true;
    --live_;
  }
}

void EntryTable::insert(std::string name, const Entry& entry, const Settled&) {
  if ((slots_.size() + 1) * 2 > index_.size()) rebuild(std::max<std::size_t>(16, live_ * 4));
  slots_.push_back(Slot{std::move(name), entry});
  slots_.back().second.gone = false;
  place(slots_.size() - 1);
  ++live_;
}

void EntryTable::rebuild(std::size_t room) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].second.gone) {
      if (kept != i) slots_[kept] = std::move(slots_[i]);
      ++kept;
    }
  slots_.resize(kept);
  std::size_t size = 16;
  while (size < room || size < kept * 2) size *= 2;
  index_.assign(size, 0);
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].second.gone) place(i);
  live_ = 0;
  for (const Slot& s : slots_) live_ += s.second.gone ? 0 : 1;
}

void EntryTable::place(std::size_t slot) {
  Slot& s = slots_[slot];
  std::uint64_t h = name_hash(s.first);
  std::uint64_t tagged = (h & 0xFFFFFFFF00000000u) | static_cast<std::uint32_t>(slot + 1);
  std::size_t mask = index_.size() - 1;
  std::size_t i = h & mask;
  for (; index_[i] != 0; i = (i + 1) & mask) {
    if ((index_[i] >> 32) != (h >> 32)) continue;
    Slot& other = slots_[(index_[i] & 0xFFFFFFFFu) - 1];
    if (other.second.gone || !same_name(other.first, s.first)) continue;
    if (s.first < other.first) {
      other.second.gone = true;
      index_[i] = tagged;
      s.second.twins = true;
    } else {
      s.second.gone = true;
      other.second.twins = true;
    }
    return;
  }
  index_[i] = tagged;
}

}  // namespace platform::host_paths
