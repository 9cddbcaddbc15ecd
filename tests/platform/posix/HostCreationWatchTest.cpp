// The host's watch on the current directory, as TRELK uses it for the error
// marker: names that appear after it began, however they appear.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/host/HostCreationWatch.h"
#include "tests/support/TempDir.h"
#include "tests/support/posix/ProgramRun.h"

namespace {

TEST(HostCreationWatch, SeesNamesThatAppearAfterItBegan) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testsupport::write_file(dir.at("BEFORE.TK$"), "");
  platform::HostCreationWatch watch;
  // Made and removed again by another process, as a batch file's marker is.
  const auto made = trelk_test::run_program("/bin/sh", {"-c", "echo x > tkdummy.tk$ && rm tkdummy.tk$"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  testsupport::write_file(dir.at("x.tmp"), "");
  std::filesystem::rename(dir.at("x.tmp"), dir.at("Moved.In"));
  testsupport::write_file(dir.at("sub/NESTED.TK$"), "");  // below the directory: not its own entry

  EXPECT_EQ(watch.appeared("TKDUMMY.TK$"), std::optional<bool>(true));
  EXPECT_EQ(watch.appeared("moved.in"), std::optional<bool>(true));
  EXPECT_EQ(watch.appeared("BEFORE.TK$"), std::optional<bool>(false));
  EXPECT_EQ(watch.appeared("NESTED.TK$"), std::optional<bool>(false));
  EXPECT_EQ(watch.appeared("OTHER"), std::optional<bool>(false));
}

// More files made during the run than the kernel queues events for: the
// queue overflows, and what was seen before stays seen; a name not seen is
// then unknown, not absent.
TEST(HostCreationWatch, AnOverflowKeepsWhatWasSeen) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::size_t queued = 16384;
  if (std::FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%zu", &queued) != 1) queued = 16384;
    std::fclose(f);
  }
  platform::HostCreationWatch watch;
  testsupport::write_file(dir.at("TKDUMMY.TK$"), "");
  for (std::size_t i = 0; i <= queued; ++i) testsupport::write_file(dir.at("F" + std::to_string(i)), "");
  testsupport::write_file(dir.at("LATE.TK$"), "");
  EXPECT_EQ(watch.appeared("TKDUMMY.TK$"), std::optional<bool>(true));
  EXPECT_EQ(watch.appeared("LATE.TK$"), std::nullopt);
}

}  // namespace
