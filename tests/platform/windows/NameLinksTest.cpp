// What counts as a link on Windows: only the reparse points that name another
// place. A placeholder of a cloud file or a deduplicated file holds the
// user's data; taken for a link it would be removed as one.
#include "platform/windows/NameLinks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/TempDir.h"

namespace {

using platform::windows::LinkKind;

TEST(NameLinks, OnlySymbolicLinksAndJunctionsAreLinks) {
  constexpr DWORD FILE_ = FILE_ATTRIBUTE_ARCHIVE, DIR_ = FILE_ATTRIBUTE_DIRECTORY, REPARSE = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD CLOUD = 0x9000001AUL, DEDUP = 0x80000013UL;  // IO_REPARSE_TAG_CLOUD, IO_REPARSE_TAG_DEDUP
  struct Case {
    const char* what;
    DWORD attributes, tag;
    LinkKind want;
  } cases[] = {
      {"a symbolic link of a file", FILE_ | REPARSE, IO_REPARSE_TAG_SYMLINK, LinkKind::file},
      {"a symbolic link of a directory", DIR_ | REPARSE, IO_REPARSE_TAG_SYMLINK, LinkKind::directory},
      {"a junction", DIR_ | REPARSE, IO_REPARSE_TAG_MOUNT_POINT, LinkKind::directory},
      {"a plain file", FILE_, 0, LinkKind::none},
      {"a plain directory", DIR_, 0, LinkKind::none},
      {"a plain file whose unused tag field looks like a link's", FILE_, IO_REPARSE_TAG_SYMLINK, LinkKind::none},
      {"a cloud file's placeholder", FILE_ | REPARSE, CLOUD, LinkKind::none},
      {"a deduplicated file", FILE_ | REPARSE, DEDUP, LinkKind::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::windows::link_kind(c.attributes, c.tag), c.want);
  }
}

TEST(NameLinks, NoEntryButALinkIsOneOrIsRemovedAsOne) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testsupport::write_file(dir.at("GRP.CLP"), "mine");
  std::filesystem::create_directory(dir.at("SUB"));
  for (const char* name : {"GRP.CLP", "SUB", "NONE.CLP"}) {
    SCOPED_TRACE(name);
    const std::string host = dir.at(name);
    EXPECT_EQ(platform::windows::link_at(host), LinkKind::none);
    EXPECT_FALSE(platform::windows::remove_link_at(host));
  }
  EXPECT_EQ(testsupport::read_file(dir.at("GRP.CLP")), "mine");
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("SUB")));
}

}  // namespace
