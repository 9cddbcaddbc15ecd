// The host's watch on the current directory, as TRELK uses it for the error
// marker: names that appear after it began, however they appear.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The kernel's watches of this process on the directory with this inode:
// one line of /proc/self/fdinfo per watch, "inotify wd:N ino:INODE ...".
int kernel_watches_on(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return -1;
  std::ostringstream ino;
  ino << " ino:" << std::hex << st.st_ino << " ";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("inotify ", 0) == 0 && line.find(ino.str()) != std::string::npos) ++count;
  }
  return count;
}

// Stopped when the batch file has ended, the watch answers from what it saw
// until then and has let go of the kernel's watch, which the kernel then
// reaps in the background instead of in the close at the run's end.
TEST(HostCreationWatch, StopKeepsWhatWasSeenAndEndsTheKernelsWatch) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  platform::HostCreationWatch watch;
  EXPECT_EQ(kernel_watches_on(dir.path()), 1);
  testsupport::write_file(dir.at("TKDUMMY.TK$"), "");
  watch.stop();
  EXPECT_EQ(kernel_watches_on(dir.path()), 0);
  testsupport::write_file(dir.at("LATE.TK$"), "");
  watch.stop();  // a second time changes nothing
  EXPECT_EQ(watch.appeared("TKDUMMY.TK$"), std::optional<bool>(true));
  EXPECT_EQ(watch.appeared("LATE.TK$"), std::optional<bool>(false));
}

}  // namespace
