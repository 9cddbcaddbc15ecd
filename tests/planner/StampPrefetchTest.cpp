#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/StateFixture.h"
#include "trelk/planner/StampPrefetch.h"

namespace {

// Records what the planner hands over to be stamped ahead, one line per
// batch: its directories, then its names.
struct PrefetchRecorder : platform::MemoryPlatform {
  std::vector<std::vector<std::string>> prefetched;
  std::vector<std::vector<std::string>> prepared;  // the first names, told ahead
  static std::vector<std::string> lines_of(const std::vector<platform::StampBatch>& batches) {
    std::vector<std::string> lines;
    for (const auto& b : batches) {
      std::string line;
      for (const auto& d : b.directories) line += "[" + d + "]";
      line += " ";
      for (const auto& n : b.names) line += n + " ";
      lines.push_back(line);
    }
    return lines;
  }
  void prefetch_stamps(const std::vector<platform::StampBatch>& batches) override {
    prefetched.push_back(lines_of(batches));
  }
  void prepare_prefetch(const std::vector<platform::StampBatch>& first) override {
    EXPECT_TRUE(prefetched.empty()) << "told ahead, not after";
    prepared.push_back(lines_of(first));
  }
};

using trelk_test::crlf;

TEST(StampPrefetch, NamesEverySourceAlongItsListsItsObjectAndEachIncludeOnce) {
  trelk_test::BasicStateFixture<PrefetchRecorder> f;
  f.os.set_env("PRG", "P1");
  f.rs.control.objdir = "OBJ";
  f.rs.control.fpath = "SRC";
  f.rs.control.ipath = "INC;INC2";
  f.rs.control.ldir = "LIB";
  f.open_input("CMD.TKL", crlf("{FILE A,B.CLP\n"
                               "INC H1, H2.CH\n"
                               "}\n"
                               "* FILE NOT,A,COMMAND\n"
                               "\tINC H1\n"
                               "LFILE L\n"
                               "FILE C:\\X\\D ANY WORDS\n"
                               "DOS FILE E\n"));
  // H1 is included twice but listed once. C:\X\D brings its own directory, which replaces the
  // empty one at the head of the search list.
  trelk::prefetch_stamps(f.rs);
  ASSERT_EQ(f.os.prefetched.size(), 1u);
  const std::vector<std::string> expected = {
      "[OBJ\\] A.OBJ B.OBJ L.OBJ D.OBJ ",
      "[][P1\\][SRC\\] A.PRG B.CLP ",
      "[][INC\\][INC2\\] H1.H H2.CH ",
      "[LIB\\][P1\\][SRC\\] L.PRG ",
      "[C:\\X\\][P1\\][SRC\\] D.PRG ",
  };
  EXPECT_EQ(f.os.prefetched[0], expected);
  // Only a hint: nothing was looked up or read for it.
  EXPECT_TRUE(f.os.stamp_lookups.empty());
}

TEST(StampPrefetch, StartsWhereTheInterpretationStands) {
  trelk_test::BasicStateFixture<PrefetchRecorder> f;
  f.open_input("CMD.TKL", crlf("FILE EARLY\nFILE LATE\n"));
  // Uses up the FILE EARLY line, so only LATE may appear.
  f.feed(1);
  trelk::prefetch_stamps(f.rs);
  ASSERT_EQ(f.os.prefetched.size(), 1u);
  EXPECT_EQ(f.os.prefetched[0], (std::vector<std::string>{"[] LATE.OBJ ", "[] LATE.PRG "}));
}

// A long command file: the names of its first lines are told ahead, batch by
// batch as the whole hand-over has them (so the platform can start on their
// directories), and the whole hand-over still holds every name.
TEST(StampPrefetch, TellsTheFirstNamesAheadOfALongFile) {
  trelk_test::BasicStateFixture<PrefetchRecorder> f;
  f.rs.control.objdir = "OBJ";
  f.rs.control.fpath = "SRC";
  f.rs.control.ipath = "INC";
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    std::string n = std::to_string(i);
    text += "{FILE S" + n + "\nINC H" + std::to_string(i % 50) + "\n}\n";
    if (i == 1500) text += "FILE D:\\LATE\\L\n";
  }
  f.open_input("CMD.TKL", crlf(text));
  trelk::prefetch_stamps(f.rs);
  ASSERT_EQ(f.os.prefetched.size(), 1u);
  ASSERT_EQ(f.os.prepared.size(), 1u);
  const std::vector<std::string>& all = f.os.prefetched[0];
  const std::vector<std::string>& first = f.os.prepared[0];
  ASSERT_EQ(all.size(), 4u) << "objects, sources, includes, the late source's own directory";
  ASSERT_EQ(first.size(), 3u) << "the late source comes after the first lines";
  for (std::size_t b = 0; b < first.size(); ++b) {
    SCOPED_TRACE(all[b].substr(0, 40));
    EXPECT_EQ(all[b].compare(0, first[b].size(), first[b]), 0) << "the first names, in order, in the same batch";
    if (b < 2) {
      EXPECT_LT(first[b].size(), all[b].size() / 4) << "only the first lines' sources";
    }
  }
  EXPECT_NE(all[0].find(" S1999.OBJ "), std::string::npos);
  EXPECT_NE(all[2].find(" H49.H "), std::string::npos);
  EXPECT_EQ(all[3], "[D:\\LATE\\][SRC\\] L.PRG ");
}

}  // namespace
