#include "platform/batch/Environment.h"

#include "platform/DosPath.h"
#include "platform/host/HostArguments.h"

namespace platform::batch {

Environment Environment::from_host() {
  Environment env;
  for (const std::string& text : host_environment()) {
    std::string_view entry(text);
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string_view name = entry.substr(0, eq);
    if (env.find(name) != env.entries_.size()) continue;  // the first of two spellings wins
    env.entries_.emplace_back(std::string(name), std::string(entry.substr(eq + 1)));
    env.size_ += entry.size() + 1;
  }
  env.capacity_ = env.size_ + GROWTH;
  return env;
}

std::size_t Environment::find(std::string_view name) const {
  std::string wanted = dos_upper(name);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (dos_upper(entries_[i].first) == wanted) return i;
  return entries_.size();
}

std::optional<std::string> Environment::get(std::string_view name) const {
  std::size_t i = find(name);
  if (i == entries_.size()) return std::nullopt;
  return entries_[i].second;
}

bool Environment::set(std::string_view name, std::string_view value) {
  std::size_t i = find(name);
  // Removing a name that is not set still succeeds.
  if (value.empty()) {
    if (i != entries_.size()) {
      size_ -= entries_[i].first.size() + entries_[i].second.size() + 2;
      entries_.erase(entries_.begin() + static_cast<long>(i));
    }
    return true;
  }
  std::size_t old_size = i == entries_.size() ? 0 : entries_[i].first.size() + entries_[i].second.size() + 2;
  std::size_t new_size = name.size() + value.size() + 2;
  if (new_size > old_size && size_ - old_size + new_size > capacity_) return false;
  size_ = size_ - old_size + new_size;
  // An existing variable keeps its place and inherited spelling; only its value changes.
  if (i == entries_.size())
    entries_.emplace_back(dos_upper(name), std::string(value));
  else
    entries_[i].second = std::string(value);
  return true;
}

std::vector<std::string> Environment::to_strings() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, value] : entries_) out.push_back(name + "=" + value);
  return out;
}

}  // namespace platform::batch
