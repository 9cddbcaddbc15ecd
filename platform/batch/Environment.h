#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::batch {

// The interpreter's own copy of the environment, as COMMAND.COM /c gets one:
// changes last until the interpreter ends. Names match whatever their letter
// case; a name made by Set is stored upper case, as DOS stores it. Like
// COMMAND.COM's, it has a fixed room: Set may grow it by at most GROWTH bytes
// beyond what it inherited (NAME=value and a NUL per variable, as DOS counts).
class Environment {
 public:
  // A copy of the host process's environment.
  static Environment from_host();

  // The value of a variable, or none when it is not set.
  std::optional<std::string> get(std::string_view name) const;
  // The most a batch file may add: the largest environment COMMAND.COM can be given.
  static constexpr std::size_t GROWTH = 32768;

  // Sets a variable; an empty value removes it. False (and nothing changed)
  // when the environment would outgrow its room.
  bool set(std::string_view name, std::string_view value);
  // The bytes the variables take, as DOS counts them.
  std::size_t size() const { return size_; }
  // Every variable in the order it was first set.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  // "NAME=value" texts for a child process.
  std::vector<std::string> to_strings() const;

 private:
  std::size_t find(std::string_view name) const;
  std::vector<std::pair<std::string, std::string>> entries_;
  std::size_t size_ = 0;
  std::size_t capacity_ = GROWTH;
};

}  // namespace platform::batch
