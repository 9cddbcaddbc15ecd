/*
 * Runs the prefetch scan over small inputs with a platform that only writes down the batches it is
 * handed, then compares those lines. Each test opens an input, calls prefetch_stamps once on the
 * fixture's state and expects a single hand-over. A batch is a set of names sharing one search
 * list, so its line shows the order of the directories as well as of the names.
 */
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
  // Adds one entry per call, so the size of prefetched counts the calls.
  void prefetch_stamps(const std::vector<platform::StampBatch>& batches) override {
    std::vector<std::string> lines;
    for (const auto& b : batches) {
      std::string line;
      for (const auto& d : b.directories) line += "[" + d + "]";
      line += " ";
      for (const auto& n : b.names) line += n + " ";
      lines.push_back(line);
    }
    prefetched.push_back(lines);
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

}  // namespace
