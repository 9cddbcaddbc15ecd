/*
 * Exercises the identifier table as a list in which removal blanks an entry but keeps its slot.
 * Lookup by name returns the earliest live entry, while lookup by number counts blanked entries
 * too, so a removal does not shift the numbers of later entries.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "trelk/core/IdentifierTable.h"

namespace {

using trelk::IdentifierTable;

TEST(IdentifierTable, EarliestLiveDefinitionIsFound) {
  IdentifierTable t;
  t.add("A", "1");
  t.add("A", "2");
  t.add("A", "3");
  EXPECT_EQ(t.find("A"), "1");
  t.remove("A");
  EXPECT_EQ(t.find("A"), "2");
  t.remove("A");
  EXPECT_EQ(t.find("A"), "3");
  t.remove("A");
  EXPECT_EQ(t.find("A"), std::nullopt);
  t.remove("A");  // nothing left to remove: no effect
  EXPECT_EQ(t.entries().size(), 3u);
}

TEST(IdentifierTable, LookupsAreExactAndNeverMatchTheEmptyName) {
  IdentifierTable t;
  t.add("NAME", "Hello  World ");
  t.add(std::string(31, 'X'), "v");
  EXPECT_EQ(t.find("NAME"), "Hello  World ");
  EXPECT_EQ(t.find("name"), std::nullopt);
  EXPECT_EQ(t.find("NAM"), std::nullopt);
  EXPECT_EQ(t.find(std::string(31, 'X')), "v");
  EXPECT_EQ(t.find(std::string(30, 'X')), std::nullopt);
  t.remove("NAME");
  // The removed entry has an empty name, which a lookup of "" must not find.
  EXPECT_EQ(t.find(""), std::nullopt);
}

TEST(IdentifierTable, NumbersCountRemovedEntries) {
  IdentifierTable empty;
  EXPECT_EQ(empty.by_number(1, false), std::nullopt);
  EXPECT_EQ(empty.by_number(0, true), std::nullopt);

  IdentifierTable t;
  t.add("A", "va");
  t.add("B", "vb");
  t.add("C", "vc");
  t.remove("B");
  struct Case {
    long n;
    bool want_value;
    std::optional<std::string> expected;
  };
  // Numbers start at 1, and 0 and -5 are taken as 1. Entry 2 is the removed B and gives an empty
  // string, which differs from the nullopt for 4, a number past the end.
  const Case cases[] = {
      {1, false, "A"}, {1, true, "va"}, {0, false, "A"},  {-5, true, "va"},
      {2, false, ""},  {2, true, ""},   {3, false, "C"},  {3, true, "vc"},
      {4, false, std::nullopt},         {1000000000L, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(t.by_number(c.n, c.want_value), c.expected);
  }
}

}  // namespace
