#pragma once
#include <cstddef>
#include <deque>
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
  std::vector<Identifier> entries_;
  // For each name, its entries not yet removed, in definition order: a lookup
  // is a hash probe however many identifiers a command file defines.
  std::unordered_map<std::string, std::deque<std::size_t>> live_;
};

// Appends an entry; reports "Internal error: Allocation error." (with
// line_number) and sets error_flag when no memory is left. True on success.
bool add_identifier(RunState& rs, std::string name, std::string value);

}  // namespace trelk
