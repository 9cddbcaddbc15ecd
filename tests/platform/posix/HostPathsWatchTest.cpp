// The path cache after other programs changed a directory it holds: every
// change is seen, and a directory of many entries that gained or lost a few
// is not read again in full for it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/HostPaths.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

class HostPathsWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    for (int i = 0; i < 500; ++i) write_file(dir.at("obj/old" + std::to_string(i) + ".obj"), "");
    write_file(dir.at("src/main.c"), "");
    ASSERT_TRUE(paths.resolve_file("OBJ\\OLD0.OBJ"));
    ASSERT_TRUE(paths.resolve_file("SRC\\MAIN.C"));
  }
  // Runs a shell command line as another program would, then revalidates.
  void program(const std::string& line) {
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    paths.revalidate();
  }
  std::string found(const char* dos) { return paths.resolve_existing(dos).value_or("<none>"); }

  TempDir dir;
  platform::HostPaths paths;
};

TEST_F(HostPathsWatch, EveryKindOfChangeIsSeen) {
  struct Step {
    const char* program;
    const char* dos;
    const char* host;  // below the directory; nullptr: not found
  } steps[] = {
      {"touch obj/new.obj", "OBJ\\NEW.OBJ", "obj/new.obj"},
      {"rm obj/old1.obj", "OBJ\\OLD1.OBJ", nullptr},
      {"mv obj/old2.obj obj/Moved.OBJ", "OBJ\\MOVED.OBJ", "obj/Moved.OBJ"},
      {"true", "OBJ\\OLD2.OBJ", nullptr},
      {"rm obj/old3.obj && mkdir obj/old3.obj", "OBJ\\OLD3.OBJ\\", "obj/old3.obj"},
      // Two spellings of one name: the same one wins every run; the other stays when one goes.
      {"touch obj/twin.obj obj/TWIN.OBJ", "OBJ\\TWIN.OBJ", "obj/TWIN.OBJ"},
      {"rm obj/TWIN.OBJ", "OBJ\\TWIN.OBJ", "obj/twin.obj"},
      {"rm obj/twin.obj", "OBJ\\TWIN.OBJ", nullptr},
      // A directory put in another's place: its contents, not the old ones.
      {"mv src src.old && mkdir src && touch src/other.c", "SRC\\OTHER.C", "src/other.c"},
      {"true", "SRC\\MAIN.C", nullptr},
      {"rm -r src && mkdir src && touch src/third.c", "SRC\\THIRD.C", "src/third.c"},
      {"ln -s ../src.old/main.c src/link.c", "SRC\\LINK.C", "src/link.c"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.program);
    program(s.program);
    EXPECT_EQ(found(s.dos), s.host ? dir.at(s.host) : "<none>") << s.dos;
  }
}

TEST_F(HostPathsWatch, AFewNewEntriesCostNoNewReading) {
  std::size_t before = paths.listings();
  for (int i = 0; i < 20; ++i) {
    program("touch obj/s" + std::to_string(i) + ".obj");
    EXPECT_TRUE(paths.resolve_file(("OBJ\\S" + std::to_string(i) + ".OBJ").c_str()));
  }
  EXPECT_EQ(paths.listings(), before);
}

TEST_F(HostPathsWatch, LostEventsMakeEveryDirectoryBeReadAgain) {
  // More changes than the kernel queues: it drops events and says so.
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long queued = 0;
  if (!(limit >> queued) || queued > 200000) GTEST_SKIP() << "the event queue is too long to fill here";
  for (long i = 0; i <= queued; ++i) {
    int fd = ::open(dir.at("obj/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  program("touch obj/last.obj src/last.c");
  EXPECT_EQ(found("OBJ\\LAST.OBJ"), dir.at("obj/last.obj"));
  EXPECT_EQ(found("SRC\\LAST.C"), dir.at("src/last.c"));
}

}  // namespace
