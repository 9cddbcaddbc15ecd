#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelk {

struct RunState;

// One identifier: name (upper case, at most 31 characters; empty once removed)
// and value (at most 254 characters, letter case as written).
struct Identifier {
  std::string name;
  std::string value;
};

// The identifiers of one run, in definition order. A name defined twice has
// two entries; lookups find the earliest one that was not removed.
class IdentifierTable {
 public:
  // Appends an entry.
  void add(std::string name, std::string value);
  // The value of the first entry with this exact, non-empty name.
  std::optional<std::string> find(std::string_view name) const;
  // Empties the name and value of the entry find() would answer.
  void remove(std::string_view name);
  // The n-th entry's name or value (n <= 1: the first); none past the end.
  std::optional<std::string> by_number(long n, bool want_value) const;
  // All entries, for tests.
  const std::vector<Identifier>& entries() const { return entries_; }
  // Forgets every entry.
  void clear();

 private:
  // The live entries of one name, in definition order, as a chain through next_.
  struct Chain {
    std::uint32_t first;
    std::uint32_t last;
  };
  static constexpr std::uint32_t NONE = UINT32_MAX;

  std::vector<Identifier> entries_;
  // The entry after each entry in its name's chain (NONE at the end). A few
  // bytes per definition: the table grows with the text defined, not with a
  // container per name.
  std::vector<std::uint32_t> next_;
  // For each name, its live entries: a lookup is a hash probe however many
  // identifiers a command file defines.
  std::unordered_map<std::string, Chain> live_;
};

// Appends an entry; reports "Internal error: Allocation error." (with
// line_number) and sets error_flag when no memory is left. True on success.
bool add_identifier(RunState& rs, std::string name, std::string value);

}  // namespace trelk
