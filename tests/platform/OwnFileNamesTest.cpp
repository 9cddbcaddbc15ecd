#include "platform/OwnFileNames.h"

#include <gtest/gtest.h>

// The two questions asked of a name, from the one list: whether the run makes
// and removes it (a command file of that name is refused), and whether it is
// in TRELK's name space (never written through a link).
TEST(OwnFileNames, MadeNamesAndTheNameSpace) {
  struct Case {
    const char* path;
    bool made;
    bool own;
  };
  const Case cases[] = {
      {"TRELKPER.BAT", true, true},     {"sub\\trelkper.lnk", true, true}, {"/tmp/x/TRELK.OUT.", true, true},
      {"C:TKDUMMY.TK$", true, true},    {"TKDUMM.TK$", true, true},        {"TRELKPER.XYZ", false, true},
      {"TRELKPER", false, true},        {"TRELKPER.TKL", false, true},     {"TRELKPERX.BAT", false, false},
      {"TRELK.TKL", false, false},      {"OUT\\TRELK", false, false},      {"TKDUMM.TK", false, false},
      {"trelk.jnl", true, true},        {"TRELK.JN$", true, true},         {"TRELK.JN", false, false},
      {"trelk.jns", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::is_made_file_name(c.path), c.made) << c.path;
    EXPECT_EQ(platform::is_own_file_name(c.path), c.own) << c.path;
  }
}
