#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/planner/FileLocator.h"

namespace {

using platform::make_stamp;
using trelk::LocateResult;

// A RunState whose disk records the order of its directory searches.
using Locator = trelk_test::BasicStateFixture<trelk_test::RecordingPlatform>;

TEST(FileLocatorTest, SearchOrderAlongOnePathList) {
  struct Case {
    std::string list;
    std::vector<std::string> attempts;
  };
  // An empty element stands for the current directory, so C:\A;;D:\B gives three lookups, but a
  // semicolon at the end adds none: C:\A; gives one. A backslash is added unless the element
  // already ends in one, which turns C: into the root of the drive.
  const std::vector<Case> cases = {
      {"", {"X.PRG"}},
      {"C:\\A;;D:\\B", {"C:\\A\\X.PRG", "X.PRG", "D:\\B\\X.PRG"}},
      {"C:\\A;", {"C:\\A\\X.PRG"}},
      {";C:\\A", {"X.PRG", "C:\\A\\X.PRG"}},
      {"C:", {"C:\\X.PRG"}},
      {"C:\\A\\;c:/b", {"C:\\A\\X.PRG", "c:/b\\X.PRG"}},
      {";", {"X.PRG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Locator l;
    LocateResult r = trelk::search_path_list(l.rs, c.list, "X", ".PRG");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(l.os.lookups, c.attempts);
  }
}

TEST(FileLocatorTest, FoundDirectoryAndStamp) {
  struct Case {
    std::string list;
    std::string file;  // where X.PRG is
    std::string found_dir;
    std::vector<std::string> attempts;
  };
  // The search stops at the first hit. found_dir keeps the spelling of the list, with a backslash
  // added: c:\a finds the file stored as C:\A\X.PRG and returns c:\a\. For a hit in the current
  // directory it is empty.
  const std::vector<Case> cases = {
      {"C:\\A;;D:\\B", "X.PRG", "", {"C:\\A\\X.PRG", "X.PRG"}},
      {"C:\\A;;D:\\B", "D:\\B\\X.PRG", "D:\\B\\", {"C:\\A\\X.PRG", "X.PRG", "D:\\B\\X.PRG"}},
      {"c:\\a", "C:\\A\\X.PRG", "c:\\a\\", {"c:\\a\\X.PRG"}},
      {"C:", "C:\\X.PRG", "C:\\", {"C:\\X.PRG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " " + c.file);
    Locator l;
    const platform::FileStamp stamp = make_stamp(1991, 3, 4, 5, 6, 8);
    l.os.add_file(c.file, "", stamp);
    LocateResult r = trelk::search_path_list(l.rs, c.list, "X", ".PRG");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.found_dir, c.found_dir);
    EXPECT_EQ(r.stamp, stamp);
    EXPECT_EQ(l.os.lookups, c.attempts);
  }
}

TEST(FileLocatorTest, LocateFileOrder) {
  struct Case {
    std::string title;
    std::string first;
    std::optional<std::string> prg;  // the PRG variable, none when unset
    std::string fpath;
    std::vector<std::string> files;
    bool found;
    std::string found_dir;
    std::vector<std::string> attempts;
  };
  // An unset PRG variable is passed over, while an empty one costs another try in the current
  // directory. An empty fpath adds no lookup, unlike an empty list given to search_path_list, so
  // with nothing set X.PRG is tried once.
  const std::vector<Case> cases = {
      {"nothing set", "", std::nullopt, "", {}, false, "", {"X.PRG"}},
      {"all three places", "C:\\SRC\\", "E:\\P", "F:\\Q", {}, false, "",
       {"C:\\SRC\\X.PRG", "E:\\P\\X.PRG", "F:\\Q\\X.PRG"}},
      {"empty PRG tries the current directory again", "C:\\SRC\\", "", "F:\\Q", {}, false, "",
       {"C:\\SRC\\X.PRG", "X.PRG", "F:\\Q\\X.PRG"}},
      {"the current directory wins over FPATH", "", std::nullopt, "F:\\Q", {"X.PRG", "F:\\Q\\X.PRG"}, true, "",
       {"X.PRG"}},
      {"a written directory is not the only place", "C:\\SRC\\", "e:\\p", "F:\\Q", {"E:\\P\\X.PRG"}, true,
       "e:\\p\\", {"C:\\SRC\\X.PRG", "e:\\p\\X.PRG"}},
      {"FPATH last", "", "E:\\P", "F:\\Q;G:\\R", {"G:\\R\\X.PRG"}, true, "G:\\R\\",
       {"X.PRG", "E:\\P\\X.PRG", "F:\\Q\\X.PRG", "G:\\R\\X.PRG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Locator l;
    l.os.set_env("PRG", c.prg);
    for (const std::string& f : c.files) l.os.add_file(f, "");
    LocateResult r = trelk::locate_file(l.rs, c.first, "X", ".PRG", "PRG", c.fpath);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.found_dir, c.found_dir);
    EXPECT_EQ(l.os.lookups, c.attempts);
  }
}

TEST(FileLocatorTest, LongEnvironmentElementIsCut) {
  Locator l;
  const std::string dir300(300, 'D');
  // The cut applies to one element: 254 of the 300 letters stay, the backslash and the name
  // follow, and E: is still read as the next element.
  l.os.set_env("LIB", dir300 + ";E:");
  trelk::locate_file(l.rs, "", "L", ".LIB", "LIB", "");
  EXPECT_EQ(l.os.lookups, (std::vector<std::string>{"L.LIB", dir300.substr(0, 254) + "\\L.LIB", "E:\\L.LIB"}));
}

TEST(FileLocatorTest, SplitNameCutsEachPart) {
  struct Case {
    std::string name;
    std::string drive, directory, base, extension;
  };
  // 1 + 138 + 1 = 140 characters; the split keeps 129 of them, so the closing backslash is lost.
  const std::string dir140 = "\\" + std::string(138, 'D') + "\\";
  // A base keeps 8 characters and an extension 4 with its dot: LONGNAME123.PRGX gives LONGNAME and
  // .PRG. The last dot of the name splits it, so A.B.C gives A.B and .C, while the dot in
  // DIR.X\NAME belongs to the directory.
  const std::vector<Case> cases = {
      {"A", "", "", "A", ""},
      {"C:\\X\\Y.ABC", "C:", "\\X\\", "Y", ".ABC"},
      {"C:NAME.PRG", "C:", "", "NAME", ".PRG"},
      {"SUB/DIR\\LONGNAME123.PRGX", "", "SUB/DIR\\", "LONGNAME", ".PRG"},
      {"A.B.C", "", "", "A.B", ".C"},
      {"DIR.X\\NAME", "", "DIR.X\\", "NAME", ""},
      {"C:\\", "C:", "\\", "", ""},
      {".PRG", "", "", "", ".PRG"},
      {dir140 + "N.P", "", dir140.substr(0, 129), "N", ".P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trelk::NameParts p = trelk::split_name(c.name);
    EXPECT_EQ(p.drive, c.drive);
    EXPECT_EQ(p.directory, c.directory);
    EXPECT_EQ(p.base, c.base);
    EXPECT_EQ(p.extension, c.extension);
  }
}

TEST(FileLocatorTest, NextListName) {
  struct Case {
    std::string text;
    std::size_t cursor;
    std::string name;
    bool more;
    std::size_t next;  // checked only when more
  };
  const std::vector<Case> cases = {
      {"FILE A, B", 5, "A", true, 7},
      {"FILE A, B", 8, "B", false, 0},
      {"FILE A B", 5, "A", false, 0},
      {"FILE A B,C", 5, "A B", true, 9},
      {"FILE A B,C", 9, "C", false, 0},
      {"FILE ,B", 5, "", true, 6},
      {"FILE A,", 5, "A", true, 7},
      {"FILE A", 6, "", false, 0},
      // Quotes hold blanks and commas and are dropped.
      {"FILE \"C:\\MY CODE\\A\" B", 5, "C:\\MY CODE\\A", false, 0},
      {"FILE \"A,B\",C", 5, "A,B", true, 11},
      {"FILE C:\\\"MY CODE\"\\A,B", 5, "C:\\MY CODE\\A", true, 20},
      {"FILE \"A B", 5, "A B", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.cursor));
    bool more = !c.more;
    std::size_t next = 0;
    EXPECT_EQ(trelk::next_list_name(c.text, c.cursor, more, next), c.name);
    EXPECT_EQ(more, c.more);
    if (c.more) {
      EXPECT_EQ(next, c.next);
    }
  }
}

TEST(FileLocatorTest, AltObjectDirectory) {
  platform::MemoryPlatform os;
  trelk::RunState rs{os};
  rs.control.objdir = "OBJ";
  // Entries hold the object directory, its source directory and the used_in_clp mark. The first
  // and third share a source directory to show which one is taken.
  rs.control.objalt_list = {{"OBJ2", "C:\\SRC2\\", false}, {"OBJ3", "", false}, {"OBJ4", "C:\\SRC2\\", false}};
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ");

  // No entry for this directory: nothing changes.
  trelk::select_alt_object_dir(rs, "D:\\OTHER\\");
  EXPECT_FALSE(rs.planner.alt_object_dir_active);
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ");

  // Case matters: command-file text is upper case, environment text is not.
  trelk::select_alt_object_dir(rs, "c:\\src2\\");
  EXPECT_FALSE(rs.planner.alt_object_dir_active);

  // The first matching entry wins.
  trelk::select_alt_object_dir(rs, "C:\\SRC2\\");
  EXPECT_TRUE(rs.planner.alt_object_dir_active);
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ2");
  EXPECT_TRUE(rs.control.objalt_list[0].used_in_clp);
  EXPECT_FALSE(rs.control.objalt_list[2].used_in_clp);

  // A later source without a match keeps the choice in force.
  trelk::select_alt_object_dir(rs, "E:\\");
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ2");

  // An entry without a source directory serves the current directory.
  trelk::select_alt_object_dir(rs, "");
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ3");
  EXPECT_TRUE(rs.control.objalt_list[1].used_in_clp);

  // The active flag decides: with it cleared, OBJDIR applies again whatever was selected before.
  rs.planner.alt_object_dir_active = false;
  EXPECT_EQ(trelk::current_object_dir(rs), "OBJ");
}

}  // namespace
