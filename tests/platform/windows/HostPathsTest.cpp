// The Windows host paths: DOS paths are Windows paths, looked up through one
// FindFirstFile listing per directory.
#include "platform/host/HostPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/FileStamp.h"
#include "tests/support/TempDir.h"

namespace {

using platform::make_stamp;
using testsupport::write_file;

class WindowsHostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    write_file(dir.at("Main.prg"), "x");
    write_file(dir.at("sub\\Util.prg"), "y");
    // The directory in the host form every answer uses: "/" between parts,
    // the drive letter as Windows gives it.
    host = dir.path();
    for (char& c : host)
      if (c == '\\') c = '/';
  }
  testsupport::TempDir dir;
  std::string host;
  platform::HostPaths paths;
};

// The name found is given as stored; the directories on the way as written
// (the file system matches them in any case).
TEST_F(WindowsHostPaths, FindsNamesInAnyCaseAndGivesTheStoredSpelling) {
  struct Case {
    std::string dos;
    std::optional<std::string> found;
  };
  const std::string drive = dir.path().substr(0, 2);  // "C:"
  const Case cases[] = {
      {"MAIN.PRG", host + "/Main.prg"},
      {".\\main.PRG", host + "/Main.prg"},
      {"SUB\\UTIL.PRG", host + "/SUB/Util.prg"},
      {"sub/util.prg", host + "/sub/Util.prg"},
      {"SUB\\..\\MAIN.PRG", host + "/Main.prg"},
      {"MAIN.PRG.", host + "/Main.prg"},                          // a trailing period does not count
      {dir.path() + "\\MAIN.PRG", host + "/Main.prg"},            // the drive letter is the drive
      {dir.path().substr(2) + "\\MAIN.PRG", host + "/Main.prg"},  // "\" is the current drive's root
      {drive + "MAIN.PRG", host + "/Main.prg"},                   // "C:" alone: that drive's current directory
      {"SUB", host + "/sub"},
      {"SUB\\", host + "/sub"},
      {"SUB\\.", host + "/sub"},
      {"MAIN.PRG\\", std::nullopt},  // a file is no directory
      {"MAIN.PRG\\X", std::nullopt},
      {"NONE.PRG", std::nullopt},
      {"NOSUCH\\MAIN.PRG", std::nullopt},
      {"M*.PRG", std::nullopt},  // no wildcard lookups
      {"MAIN.PR?", std::nullopt},
      {"MAIN.PRG:stream", std::nullopt},
      {"NUL", std::nullopt},  // devices are no files
      {"SUB\\CON", std::nullopt},
      {"", std::nullopt},
      {std::string("MAIN.PRG\0X", 10), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.resolve_existing(c.dos), c.found) << c.dos;
  EXPECT_EQ(paths.resolve_file("SUB"), std::nullopt);
  EXPECT_EQ(paths.resolve_file("sub\\util.prg"), host + "/sub/Util.prg");
}

TEST_F(WindowsHostPaths, NewFilesTakeAnExistingSpellingOrTheirOwn) {
  EXPECT_EQ(paths.resolve_for_create("MAIN.PRG"), host + "/Main.prg");
  EXPECT_EQ(paths.resolve_for_create("SUB\\NEW.OBJ"), host + "/sub/NEW.OBJ");
  EXPECT_EQ(paths.resolve_for_create("NEW.OBJ."), host + "/NEW.OBJ");
  for (const char* refused : {"NOSUCH\\NEW.OBJ", "MAIN.PRG\\NEW.OBJ", "SUB\\", "SUB\\.", "..", "", "NEW*.OBJ"})
    EXPECT_EQ(paths.resolve_for_create(refused), std::nullopt) << refused;
}

TEST_F(WindowsHostPaths, EachDirectoryIsListedOnceAndKeptUpToDate) {
  write_file(dir.at("Other.prg"), "z");
  ASSERT_TRUE(paths.resolve_file("MAIN.PRG"));
  ASSERT_TRUE(paths.resolve_file("OTHER.PRG"));
  ASSERT_FALSE(paths.resolve_file("NONE.PRG"));
  EXPECT_EQ(paths.listings(), 1u);

  // What TRELK itself makes or removes is known without listing again.
  write_file(dir.at("NEW.OBJ"), "");
  paths.note_created(host + "/NEW.OBJ");
  EXPECT_EQ(paths.resolve_file("new.obj"), host + "/NEW.OBJ");
  ::DeleteFileA(dir.at("Main.prg").c_str());
  paths.note_removed(host + "/Main.prg");
  EXPECT_EQ(paths.resolve_file("MAIN.PRG"), std::nullopt);
  EXPECT_EQ(paths.listings(), 1u);

  // After outside programs ran, the disk is asked again.
  write_file(dir.at("LATE.PRG"), "");
  EXPECT_EQ(paths.resolve_file("LATE.PRG"), std::nullopt);
  paths.forget_all();
  EXPECT_EQ(paths.resolve_file("LATE.PRG"), host + "/LATE.PRG");
  EXPECT_EQ(paths.listings(), 2u);
}

TEST_F(WindowsHostPaths, StampsAreTheLocalTimeInDosForm) {
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("Main.prg"), 2024, 7, 15, 13, 45, 31));
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("sub\\Util.prg"), 1975, 3, 1, 8, 0, 0));
  EXPECT_EQ(paths.stamp(host + "/Main.prg"), make_stamp(2024, 7, 15, 13, 45, 30));
  EXPECT_EQ(paths.stamp(host + "/sub/Util.prg"), make_stamp(1980, 1, 1));  // before DOS time began
  EXPECT_EQ(paths.stamp(host + "/sub"), std::nullopt);
  EXPECT_EQ(paths.stamp(host + "/NONE.PRG"), std::nullopt);
  EXPECT_EQ(paths.stamps_taken(), 2u);

  // A stamp is taken once, until TRELK writes the file.
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("Main.prg"), 2025, 1, 2, 3, 4, 6));
  EXPECT_EQ(paths.stamp(host + "/Main.prg"), make_stamp(2024, 7, 15, 13, 45, 30));
  paths.note_written(host + "/Main.prg");
  EXPECT_EQ(paths.stamp(host + "/Main.prg"), make_stamp(2025, 1, 2, 3, 4, 6));
  EXPECT_EQ(paths.stamps_taken(), 3u);
}

TEST_F(WindowsHostPaths, StampsKeepTheFullPrecisionTime) {
  write_file(dir.at("Later.prg"), "");
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("Main.prg"), 2024, 7, 15, 13, 45, 30, 200));
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("Later.prg"), 2024, 7, 15, 13, 45, 31, 700));
  auto main = paths.find_first("MAIN.PRG");
  auto later = paths.find_first("LATER.PRG");
  ASSERT_TRUE(main && later);
  EXPECT_EQ(*main, *later);  // one DOS stamp: two seconds apart at most
  EXPECT_TRUE(platform::is_newer(*later, *main));
  EXPECT_FALSE(platform::is_newer(*main, *later));
  ASSERT_TRUE(later->written_ns && main->written_ns);
  EXPECT_EQ(*later->written_ns - *main->written_ns, 1'500'000'000);
}

}  // namespace
