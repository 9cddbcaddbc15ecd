// The identifier table's memory grows with the text defined: a /DEFINE of a
// short name costs about what a plain map from names to values would.
#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <string>

#include "trelk/core/IdentifierTable.h"

namespace {

// Small blocks and the large ones malloc maps on their own; 0 where the C
// library cannot tell.
std::size_t heap_in_use() {
#if defined(__GLIBC__)
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

TEST(IdentifierMemory, ADefinitionCostsAboutWhatAPlainMapEntryCosts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps its own heap; measured in the release build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer keeps its own heap; measured in the release build";
#endif
#endif
  if (heap_in_use() == 0) GTEST_SKIP() << "this C library does not tell its heap's size";
  constexpr int COUNT = 200000;
  const std::size_t start = heap_in_use();
  {
    trelk::IdentifierTable table;
    for (int i = 0; i < COUNT; ++i) table.add("ID" + std::to_string(i), "1");
    const std::size_t per_definition = (heap_in_use() - start) / COUNT;
    // A plain map of such names to values takes about 130 bytes a definition.
    EXPECT_LE(per_definition, 200u);
    // Lookups still find the first live entry of a name defined twice.
    table.add("ID7", "second");
    EXPECT_EQ(table.find("ID7").value_or(""), "1");
    table.remove("ID7");
    EXPECT_EQ(table.find("ID7").value_or(""), "second");
    table.remove("ID7");
    EXPECT_FALSE(table.find("ID7"));
    EXPECT_EQ(table.find("ID199999").value_or(""), "1");
  }
}

}  // namespace
