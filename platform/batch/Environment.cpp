#include "platform/batch/Environment.h"

#include "platform/DosPath.h"

extern char** environ;

namespace platform::batch {

Environment Environment::from_host() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string_view name = entry.substr(0, eq);
    if (env.find(name) != env.entries_.size()) continue;  // the first of two spellings wins
    env.entries_.emplace_back(std::string(name), std::string(entry.substr(eq + 1)));
  }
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

void Environment::set(std::string_view name, std::string_view value) {
  std::size_t i = find(name);
  if (value.empty()) {
    if (i != entries_.size()) entries_.erase(entries_.begin() + static_cast<long>(i));
    return;
  }
  if (i == entries_.size())
    entries_.emplace_back(dos_upper(name), std::string(value));
  else
    entries_[i].second = std::string(value);
}

std::vector<std::string> Environment::to_strings() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, value] : entries_) out.push_back(name + "=" + value);
  return out;
}

}  // namespace platform::batch
