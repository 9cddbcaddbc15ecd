#include <gtest/gtest.h>
#include <fcntl.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DosPath.h"
#include "platform/host/HostPaths.h"
#include "platform/StampBatch.h"
#include "platform/tasks/ThreadTaskPool.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// Each name answers as the plain lookups did: there or not, with the same
// stamp to the host's full precision.
void expect_same_stamps(platform::HostPaths& paths, const std::vector<std::string>& dos,
                        const std::vector<std::optional<platform::FileStamp>>& expected) {
  for (std::size_t i = 0; i < dos.size(); ++i) {
    auto got = paths.find_first(dos[i]);
    ASSERT_EQ(got.has_value(), expected[i].has_value()) << dos[i];
    if (got) {
      EXPECT_EQ(*got, *expected[i]) << dos[i];
      EXPECT_EQ(got->written_ns, expected[i]->written_ns) << dos[i];
    }
  }
}

using testsupport::TempDir;
using testsupport::write_file;

// A small tree with mixed-case names, as files on disk usually are.
class HostPathsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    write_file(dir.at("src/Sub/main.prg"), "x");
    write_file(dir.at("src/util.prg"), "x");
    write_file(dir.at("Readme"), "x");
  }
  TempDir dir;
  platform::HostPaths paths;
};

TEST_F(HostPathsTree, ResolvesCaseInsensitivelyComponentByComponent) {
  struct Case {
    const char* dos;
    const char* host;  // relative to the temporary directory; nullptr: not found
  };
  const Case cases[] = {
      {"SRC\\SUB\\MAIN.PRG", "src/Sub/main.prg"},
      {"src/sub/Main.Prg", "src/Sub/main.prg"},
      {".\\SRC\\.\\SUB\\..\\UTIL.PRG", "src/util.prg"},
      {"SRC\\\\UTIL.PRG", "src/util.prg"},
      {"README.", "Readme"},
      {"SRC\\SUB\\", "src/Sub"},
      {"SRC\\SUB", "src/Sub"},
      {"SRC\\SUB\\MAIN.PRG\\", nullptr},
      {"README\\X", nullptr},
      {"SRC\\NOPE.PRG", nullptr},
      {"NOPE\\MAIN.PRG", nullptr},
      {"SUB\\MAIN.PRG", nullptr},
  };
  for (const auto& c : cases) {
    auto got = paths.resolve_existing(c.dos);
    if (c.host == nullptr) {
      EXPECT_FALSE(got) << c.dos << " -> " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<none>"), dir.at(c.host)) << c.dos;
    }
  }
}

TEST_F(HostPathsTree, ResolveFileRefusesDirectories) {
  EXPECT_EQ(paths.resolve_file("SRC\\UTIL.PRG").value_or(""), dir.at("src/util.prg"));
  EXPECT_FALSE(paths.resolve_file("SRC"));
  EXPECT_FALSE(paths.resolve_file("SRC\\SUB\\"));
}

TEST_F(HostPathsTree, ParentDirectoryWorksFromASubdirectoryAndAtTheHostRoot) {
  std::filesystem::current_path(dir.at("src/Sub"));
  EXPECT_EQ(paths.resolve_existing("..\\..\\README").value_or(""), dir.at("Readme"));
  EXPECT_EQ(paths.resolve_existing("\\").value_or(""), "/");
  EXPECT_EQ(paths.resolve_existing("/..\\..").value_or(""), "/");
  // The temporary directory spelled upper case from the host root.
  EXPECT_EQ(paths.resolve_existing(platform::dos_upper(dir.at("SRC/UTIL.PRG"))).value_or(""), dir.at("src/util.prg"));
}

TEST_F(HostPathsTree, CreateReusesAnExistingNameInAnyCaseElseSpellsItAsGiven) {
  EXPECT_EQ(paths.resolve_for_create("readme").value_or(""), dir.at("Readme"));
  EXPECT_EQ(paths.resolve_for_create("SRC\\SUB\\TRELKPER.BAT").value_or(""), dir.at("src/Sub/TRELKPER.BAT"));
  EXPECT_EQ(paths.resolve_for_create("NEW.").value_or(""), dir.at("NEW"));
  EXPECT_FALSE(paths.resolve_for_create("NOPE\\TRELKPER.BAT"));
  EXPECT_FALSE(paths.resolve_for_create("README\\TRELKPER.BAT"));
  EXPECT_FALSE(paths.resolve_for_create("SRC\\"));
  EXPECT_FALSE(paths.resolve_for_create("SRC\\.."));
  EXPECT_FALSE(paths.resolve_for_create(""));
}

TEST_F(HostPathsTree, OfNamesDifferingOnlyInCaseTheSameOneWinsEveryTime) {
  for (const char* name : {"twin/main.prg", "twin/Main.prg", "twin/MAIN.PRG", "twin/mAIN.prg"}) write_file(dir.at(name), "x");
  EXPECT_EQ(paths.resolve_file("TWIN\\main.prg").value_or(""), dir.at("twin/MAIN.PRG"));
  EXPECT_TRUE(paths.find_first("twin\\Main.Prg"));
  std::filesystem::remove(dir.at("twin/MAIN.PRG"));
  paths.revalidate();
  EXPECT_EQ(paths.resolve_file("TWIN\\MAIN.PRG").value_or(""), dir.at("twin/Main.prg"));
}

TEST_F(HostPathsTree, PathsWithNulBytesNeverResolve) {
  // A NUL would cut the host name short: "README\0X" must not become "Readme".
  std::string with_nul("README\0X", 8);
  EXPECT_FALSE(paths.resolve_existing(with_nul));
  EXPECT_FALSE(paths.resolve_file(with_nul));
  EXPECT_FALSE(paths.resolve_for_create(with_nul));
}

TEST_F(HostPathsTree, NotesKeepTheCachedListingRight) {
  ASSERT_FALSE(paths.resolve_existing("LATER.TXT"));  // the listing is cached now
  write_file(dir.at("LATER.TXT"), "x");
  EXPECT_FALSE(paths.resolve_existing("LATER.TXT")) << "cache must not list the directory again";
  paths.note_created(dir.at("LATER.TXT"));
  EXPECT_EQ(paths.resolve_file("later.txt").value_or(""), dir.at("LATER.TXT"));

  std::filesystem::remove(dir.at("Readme"));
  paths.note_removed(dir.at("Readme"));
  EXPECT_FALSE(paths.resolve_existing("README"));

  // A removed directory takes its cached listings along.
  ASSERT_TRUE(paths.resolve_file("SRC\\SUB\\MAIN.PRG"));
  std::filesystem::remove_all(dir.at("src/Sub"));
  paths.note_removed(dir.at("src/Sub"));
  std::filesystem::create_directories(dir.at("src/Sub"));
  paths.note_created(dir.at("src/Sub"));
  EXPECT_FALSE(paths.resolve_file("SRC\\SUB\\MAIN.PRG"));

  write_file(dir.at("OUTSIDE.TXT"), "x");
  paths.forget_all();
  EXPECT_TRUE(paths.resolve_file("OUTSIDE.TXT"));
}

TEST(HostPathsListings, EachDirectoryIsListedOnceForManyLookups) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const int count = 500;
  for (int i = 0; i < count; ++i) write_file(dir.at("many/f" + std::to_string(i) + ".prg"), "");
  write_file(dir.at("other/x.obj"), "");
  platform::HostPaths paths;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(paths.resolve_file("MANY\\F" + std::to_string(i) + ".PRG"));
      ASSERT_FALSE(paths.resolve_file("MANY\\F" + std::to_string(i) + ".OBJ"));
      ASSERT_FALSE(paths.resolve_file("OTHER\\F" + std::to_string(i) + ".OBJ"));
    }
  }
  // The current directory, MANY and OTHER.
  EXPECT_EQ(paths.listings(), 3u);
  paths.forget_all();
  ASSERT_TRUE(paths.resolve_file("MANY\\F0.PRG"));
  EXPECT_EQ(paths.listings(), 5u);
}

// Other programs change the disk behind the cache's back; revalidate() must
// catch every change and read again only the directories that changed.
class HostPathsRevalidate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    // The stat test first; the directory watches have their own tests.
    paths.watch_directories(false);
    write_file(dir.at("changed/old.prg"), "x");
    write_file(dir.at("quiet/q.prg"), "x");
    write_file(dir.at("elsewhere/target"), "x");
    std::filesystem::create_symlink("../elsewhere/target", dir.at("quiet/link"));
    // A directory changed moments before it is read may change again within
    // the same stamp; once that time is over, revalidating an unchanged tree
    // must read nothing again.
    for (int round = 0; round < 200; ++round) {
      paths.revalidate();
      std::size_t before = paths.listings();
      look_everywhere();
      if (paths.listings() == before) return;
      ::usleep(25000);
    }
    FAIL() << "the tree never settled";
  }
  void look_everywhere() {
    for (const char* dos : {"CHANGED\\OLD.PRG", "CHANGED\\NEW.PRG", "QUIET\\Q.PRG", "QUIET\\LINK"})
      if (auto host = paths.resolve_file(dos)) paths.stamp(*host);
  }
  // Runs a shell command line as another program would.
  static void program(const std::string& line) { ASSERT_EQ(std::system(line.c_str()), 0) << line; }

  TempDir dir;
  platform::HostPaths paths;
};

TEST_F(HostPathsRevalidate, SeesAProgramsChangesAndReadsOnlyChangedDirectoriesAgain) {
  ASSERT_FALSE(paths.resolve_file("CHANGED\\NEW.PRG"));
  auto quiet = paths.resolve_file("QUIET\\Q.PRG");
  ASSERT_TRUE(quiet);
  ASSERT_TRUE(paths.stamp(*quiet));
  ASSERT_TRUE(paths.resolve_file("QUIET\\LINK"));

  program("echo > changed/new.prg && rm changed/old.prg && printf y >> quiet/q.prg && "
          "touch -d '2001-09-09 01:46:40' quiet/q.prg && rm elsewhere/target && mkdir elsewhere/target");
  std::size_t before = paths.listings();
  paths.revalidate();
  EXPECT_EQ(paths.resolve_file("CHANGED\\NEW.PRG").value_or(""), dir.at("changed/new.prg"));
  EXPECT_FALSE(paths.resolve_file("CHANGED\\OLD.PRG"));
  EXPECT_EQ(paths.stamp(*quiet), platform::make_stamp(2001, 9, 9, 1, 46, 40)) << "a changed file's stamp";
  EXPECT_LE(paths.listings() - before, 1u) << "only CHANGED may be read again";
  EXPECT_FALSE(paths.resolve_file("QUIET\\LINK")) << "the link now names a directory";

  // CHANGED was just read, right after it changed: a change now may carry the same stamp.
  program("echo > changed/second.prg");
  paths.revalidate();
  EXPECT_TRUE(paths.resolve_file("CHANGED\\SECOND.PRG"));

  program("rm -r changed");
  paths.revalidate();
  EXPECT_FALSE(paths.resolve_file("CHANGED\\NEW.PRG"));
  EXPECT_FALSE(paths.resolve_existing("CHANGED"));
  EXPECT_FALSE(paths.resolve_for_create("CHANGED\\NEW.PRG"));
}

TEST_F(HostPathsRevalidate, WatchesTurnedOnLateMissNoChangeMadeBefore) {
  platform::HostPaths& late = paths;
  ASSERT_FALSE(late.resolve_file("CHANGED\\BEFORE.PRG"));
  ASSERT_TRUE(late.resolve_file("QUIET\\Q.PRG"));
  program("echo > changed/before.prg");
  late.watch_directories(true);
  late.revalidate();
  EXPECT_TRUE(late.resolve_file("CHANGED\\BEFORE.PRG")) << "made before the watch began";
  std::size_t before = late.listings();
  program("echo > changed/after.prg && echo > quiet/after.prg");
  late.revalidate();
  EXPECT_TRUE(late.resolve_file("CHANGED\\AFTER.PRG"));
  EXPECT_TRUE(late.resolve_file("QUIET\\AFTER.PRG"));
  EXPECT_EQ(late.listings(), before) << "watched: brought up to date name by name";
}

// Stamps taken ahead on many threads are the very stamps a lookup takes.
TEST(HostPathsPrefetch, ChangesNoAnswerAndFollowsNoLink) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::StampBatch sources{{"", "SRC\\", "OBJ", "NOPE\\", "SRC\\..\\SRC"}, {}};
  platform::StampBatch objects{{"OBJ\\"}, {}};
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    write_file(dir.at("src/s" + n + ".prg"), "x");
    write_file(dir.at("Obj/S" + n + ".OBJ"), "x");
    struct timespec t[2] = {{1'600'000'000 + i, i * 1000}, {1'600'000'000 + i, i * 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("src/s" + n + ".prg").c_str(), t, 0), 0);
    sources.names.push_back("S" + n + ".PRG");
    objects.names.push_back("S" + n + ".OBJ");
  }
  write_file(dir.at("target.h"), "x");
  std::filesystem::create_symlink("../target.h", dir.at("src/link.h"));
  std::filesystem::create_directory(dir.at("src/sub.prg"));
  for (const char* name : {"LINK.H", "SUB.PRG", "..", "S1.PRG\\X", ""}) sources.names.push_back(name);
  const std::vector<platform::StampBatch> batches = {sources, objects};
  auto before = testsupport::names_in(dir.at("src"));

  // Every name in every directory, as the lookups ask.
  std::vector<std::string> dos;
  for (const auto& b : batches)
    for (const auto& d : b.directories)
      for (const auto& n : b.names) dos.push_back(d.empty() || d.back() == '\\' ? d + n : d + "\\" + n);
  platform::HostPaths plain;
  std::vector<std::optional<platform::FileStamp>> expected;
  for (const std::string& d : dos) expected.push_back(plain.find_first(d));

  for (std::size_t threads : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    platform::ThreadTaskPool pool(threads);  // outlives the stats it takes
    platform::HostPaths ahead;
    ahead.prefetch(batches, pool);
    EXPECT_EQ(ahead.stamps_taken(), 600u) << "each plain file once; no link, directory or missing name";
    expect_same_stamps(ahead, dos, expected);
    EXPECT_EQ(ahead.stamps_taken(), 601u) << "the link is stamped by the lookup, following it";
  }
  EXPECT_EQ(testsupport::names_in(dir.at("src")), before);
}

// A change to the cache made while stamps are still being taken ahead must
// wait for them: the answers after it are the disk's, and (under
// ThreadSanitizer) nothing of the cache is touched by two threads at once.
TEST(HostPathsPrefetch, ChangesMadeWhileStampsAreTakenAheadSeeTheDisk) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Enough files that the pool is still at them when the change comes.
  platform::StampBatch objects{{"OBJ\\"}, {}};
  for (int i = 0; i < 2000; ++i) {
    std::string n = std::to_string(i);
    std::string name = "S" + n + ".OBJ";
    write_file(dir.at("obj/" + name), "x");
    objects.names.push_back(name);
  }
  objects.names.push_back("NEW.OBJ");
  const std::vector<platform::StampBatch> batches = {objects};
  auto set_time = [&](const std::string& name, long seconds) {
    struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.at(name).c_str(), t, 0), 0);
  };

  struct Case {
    const char* what;
    std::string dos;  // the name the change is about
    std::function<void(platform::HostPaths&, platform::TaskPool&)> change;
  };
  const std::vector<Case> cases = {
      {"note_created", "OBJ\\NEW.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         write_file(dir.at("obj/NEW.OBJ"), "x");
         p.note_created(dir.at("obj/NEW.OBJ"));
       }},
      {"note_removed", "OBJ\\S5.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         std::filesystem::remove(dir.at("obj/S5.OBJ"));
         p.note_removed(dir.at("obj/S5.OBJ"));
       }},
      {"note_written", "OBJ\\S7.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         set_time("obj/S7.OBJ", 1'500'000'000);
         p.note_written(dir.at("obj/S7.OBJ"));
       }},
      {"revalidate", "OBJ\\S9.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         std::filesystem::remove(dir.at("obj/S9.OBJ"));
         p.revalidate();
       }},
      {"watch_directories", "OBJ\\S11.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         p.watch_directories(false);
         p.watch_directories(true);
       }},
      {"forget_all", "OBJ\\S13.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool&) {
         set_time("obj/S13.OBJ", 1'400'000'000);
         p.forget_all();
       }},
      {"prefetch again", "OBJ\\S15.OBJ",
       [&](platform::HostPaths& p, platform::TaskPool& pool) {
         set_time("obj/S15.OBJ", 1'300'000'000);
         p.revalidate();
         p.prefetch(batches, pool);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ThreadTaskPool pool(8);  // outlives the stats it takes
    platform::HostPaths ahead;
    ahead.prefetch(batches, pool);
    c.change(ahead, pool);
    platform::HostPaths plain;
    std::vector<std::string> dos = {c.dos};
    for (const std::string& name : objects.names) dos.push_back("OBJ\\" + name);
    for (const std::string& d : dos) {
      auto want = plain.find_first(d);
      auto got = ahead.find_first(d);
      ASSERT_EQ(got.has_value(), want.has_value()) << d;
      if (got) {
        EXPECT_EQ(got->written_ns, want->written_ns) << d;
      }
    }
  }
}

// A directory whose names asked ahead are all first spellings (no lower-case
// letter) is stat'ed by those names instead of being listed; it is read in
// full only when a lookup asks for a name that is not there by that very
// spelling, and every answer is the one its full listing gives: a case twin
// that sorts later never wins, a name there only in another spelling is found.
TEST(HostPathsPrefetch, NamesThereByTheirExactSpellingNeedNoListing) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::StampBatch objects{{"OBJ"}, {}};
  auto stamp_file = [&](const std::string& name, long seconds) {
    write_file(dir.at(name), "x");
    struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.at(name).c_str(), t, 0), 0);
  };
  for (int i = 0; i < 200; ++i) {
    stamp_file("obj/S" + std::to_string(i) + ".OBJ", 1'600'000'000 + i);
    objects.names.push_back("S" + std::to_string(i) + ".OBJ");
  }
  stamp_file("obj/s1.obj", 1'500'000'000);  // a twin that sorts after S1.OBJ
  stamp_file("obj/FIRST.OBJ", 1'400'000'000);  // asked for, not asked ahead
  stamp_file("obj/Mixed.obj", 1'300'000'000);  // there in another spelling only
  stamp_file("obj/lower.obj", 1'200'000'000);

  struct Case {
    const char* what;
    std::vector<std::string> asked;  // looked up in this order, after the prefetch
    std::size_t listings;            // directories read from disk by then
  };
  const std::vector<Case> cases = {
      {"every name there", {"OBJ\\S0.OBJ", "OBJ\\S1.OBJ", "obj\\s1.obj", "OBJ\\S199.OBJ"}, 0},
      {"a name not asked ahead, there", {"OBJ\\FIRST.OBJ", "OBJ\\S5.OBJ"}, 0},
      {"a name missing", {"OBJ\\S0.OBJ", "OBJ\\GONE.OBJ", "OBJ\\S1.OBJ"}, 1},
      {"a name there in another spelling", {"OBJ\\MIXED.OBJ", "OBJ\\S7.OBJ"}, 1},
      {"a name asked in lower case", {"OBJ\\lower.obj"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ThreadTaskPool pool(4);  // outlives the stats it takes
    platform::HostPaths ahead;
    ASSERT_FALSE(ahead.find_first("NOTHING"));  // the current directory is read here
    std::size_t before = ahead.listings();
    ahead.prefetch({objects}, pool);
    platform::HostPaths plain;
    for (const std::string& d : c.asked) {
      auto want = plain.find_first(d);
      auto got = ahead.find_first(d);
      ASSERT_EQ(got.has_value(), want.has_value()) << d;
      if (got) {
        EXPECT_EQ(got->written_ns, want->written_ns) << d;
      }
    }
    EXPECT_EQ(ahead.listings() - before, c.listings);
    // Which of two spellings was taken is known only from the full listing.
    EXPECT_EQ(ahead.case_twin_taken("OBJ\\S1.OBJ"), std::optional<std::string>("S1.OBJ"));
    EXPECT_EQ(ahead.case_twin_taken("OBJ\\S2.OBJ"), std::nullopt);
    // Whatever came first, every name answers as the listing does.
    for (const std::string& name : objects.names) {
      auto got = ahead.find_first("OBJ\\" + name);
      ASSERT_TRUE(got) << name;
      EXPECT_EQ(got->written_ns, plain.find_first("OBJ\\" + name)->written_ns) << name;
    }
  }
}

// Directories started ahead from the first names (prepare_prefetch) are
// read while the caller goes on, and the stamps taken ahead afterwards are
// those of plain lookups. What is asked of the cache in between, and a cache
// that goes before its prefetch, wait for the reading. No directory is read
// twice for it, and one whose names are there by their exact spelling is
// still not read at all.
TEST(HostPathsPrefetch, DirectoriesStartedFromTheFirstNamesChangeNoAnswer) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::StampBatch sources{{"", "SRC\\"}, {}};
  platform::StampBatch objects{{"OBJ\\"}, {}};
  platform::StampBatch includes{{"", "INC\\"}, {}};
  for (int i = 0; i < 400; ++i) {
    std::string n = std::to_string(i);
    write_file(dir.at("src/s" + n + ".prg"), "x");
    write_file(dir.at("obj/S" + n + ".OBJ"), "x");
    if (i % 10 == 0) write_file(dir.at("inc/h" + n + ".ch"), "x");
    struct timespec t[2] = {{1'600'000'000 + i, i * 1000}, {1'600'000'000 + i, i * 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("src/s" + n + ".prg").c_str(), t, 0), 0);
    sources.names.push_back("S" + n + ".PRG");
    objects.names.push_back("S" + n + ".OBJ");
    includes.names.push_back("H" + n + ".CH");  // nine of ten missing
  }
  const std::vector<platform::StampBatch> batches = {objects, sources, includes};
  std::vector<platform::StampBatch> first = batches;
  for (platform::StampBatch& b : first) b.names.resize(10);

  std::vector<std::string> dos;
  for (const auto& b : batches)
    for (const auto& d : b.directories)
      for (const auto& n : b.names) dos.push_back(d + n);
  platform::HostPaths plain;
  std::vector<std::optional<platform::FileStamp>> expected;
  for (const std::string& d : dos) expected.push_back(plain.find_first(d));

  struct Case {
    const char* what;
    bool prepared;
    const char* asked_between;  // looked up between the two, or null
  };
  const Case cases[] = {
      {"prefetched alone", false, nullptr},
      {"prepared, then prefetched", true, nullptr},
      {"prepared, a lookup, then prefetched", true, "SRC\\S7.PRG"},
      {"prepared, a name made, then prefetched", true, ""},
  };
  for (std::size_t threads : {1u, 8u}) {
    std::size_t listings_alone = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      platform::ThreadTaskPool pool(threads);  // outlives the reading and the stats
      platform::HostPaths ahead;
      ASSERT_FALSE(ahead.find_first("NOTHING"));  // the current directory is read here
      std::size_t before = ahead.listings();
      if (c.prepared) ahead.prepare_prefetch(first, pool);
      if (c.asked_between != nullptr && *c.asked_between != '\0') {
        auto got = ahead.find_first(c.asked_between);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->written_ns, plain.find_first(c.asked_between)->written_ns);
        EXPECT_EQ(ahead.listings() - before, 2u) << "SRC and INC were being read, OBJ was not";
      } else if (c.asked_between != nullptr) {
        auto made = ahead.resolve_for_create("INC\\NEW.CH");
        ASSERT_TRUE(made);
        write_file(*made, "x");
        ahead.note_created(*made);
      }
      ahead.prefetch(batches, pool);
      expect_same_stamps(ahead, dos, expected);
      if (c.asked_between != nullptr && *c.asked_between == '\0') {
        EXPECT_TRUE(ahead.find_first("INC\\NEW.CH")) << "the name made in between";
        ASSERT_EQ(::unlink(dir.at("inc/NEW.CH").c_str()), 0);
      }
      std::size_t listings = ahead.listings() - before;
      if (!c.prepared) listings_alone = listings;
      EXPECT_EQ(listings, listings_alone) << "SRC and INC once each, OBJ never";
    }
    EXPECT_EQ(listings_alone, 2u);
  }
  // A cache that goes before its prefetch waits for what it started.
  platform::ThreadTaskPool pool(8);
  for (int i = 0; i < 5; ++i) {
    platform::HostPaths gone;
    gone.prepare_prefetch(first, pool);
  }
}

// Drive letters map to host directories through TRELK_DRIVE_X.
class HostPathsDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    write_file(dir.at("drive/Lib/clipper.lib"), "x");
    write_file(dir.at("elsewhere.txt"), "x");
  }
  TempDir dir;
  testsupport::ScopedEnv env;
  platform::HostPaths paths;
};

TEST_F(HostPathsDrive, MappedDriveResolvesFromItsDirectory) {
  env.set("TRELK_DRIVE_Q", dir.at("drive"));
  struct Case {
    const char* dos;
    const char* host;
  };
  const Case cases[] = {
      {"Q:\\LIB\\CLIPPER.LIB", "drive/Lib/clipper.lib"},
      {"q:/lib/clipper.lib", "drive/Lib/clipper.lib"},
      {"Q:LIB\\CLIPPER.LIB", "drive/Lib/clipper.lib"},
      {"Q:\\..\\..\\LIB\\CLIPPER.LIB", "drive/Lib/clipper.lib"},  // ".." stops at the drive's root
      {"Q:", "drive"},
      {"Q:\\", "drive"},
      {"Q:\\..\\ELSEWHERE.TXT", nullptr},
  };
  for (const auto& c : cases) {
    auto got = paths.resolve_existing(c.dos);
    if (c.host == nullptr)
      EXPECT_FALSE(got) << c.dos;
    else
      EXPECT_EQ(got.value_or("<none>"), dir.at(c.host)) << c.dos;
  }
  EXPECT_EQ(paths.resolve_for_create("Q:NEW.LNK").value_or(""), dir.at("drive/NEW.LNK"));
  EXPECT_EQ(paths.resolve_for_create("Q:\\LIB\\NEW.LNK").value_or(""), dir.at("drive/Lib/NEW.LNK"));
}

TEST_F(HostPathsDrive, UnmappedDriveIsNotFoundAndCannotBeCreated) {
  env.set("TRELK_DRIVE_Q", std::nullopt);
  env.set("TRELK_DRIVE_R", "");
  for (const char* dos : {"Q:\\LIB\\CLIPPER.LIB", "Q:", "R:\\ELSEWHERE.TXT", "1:\\X"})
    EXPECT_FALSE(paths.resolve_existing(dos)) << dos;
  EXPECT_FALSE(paths.resolve_for_create("Q:NEW.LNK"));
  EXPECT_FALSE(paths.resolve_for_create("Q:\\NEW.LNK"));
}

TEST_F(HostPathsDrive, RelativeMappingIsTakenFromTheCurrentDirectory) {
  env.set("TRELK_DRIVE_D", "drive/");
  EXPECT_EQ(paths.resolve_file("D:\\LIB\\CLIPPER.LIB").value_or(""), dir.at("drive/Lib/clipper.lib"));
}

}  // namespace
