#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::batch {

// The interpreter's own copy of the environment, as COMMAND.COM /c gets one:
// changes last until the interpreter ends. Names match whatever their letter
// case; a name made by Set is stored upper case, as DOS stores it.
class Environment {
 public:
  // A copy of the host process's environment.
  static Environment from_host();

  // The value of a variable, or none when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // Sets a variable; an empty value removes it.
  void set(std::string_view name, std::string_view value);
  // Every variable in the order it was first set.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  // "NAME=value" texts for a child process.
  std::vector<std::string> to_strings() const;

 private:
  std::size_t find(std::string_view name) const;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace platform::batch
