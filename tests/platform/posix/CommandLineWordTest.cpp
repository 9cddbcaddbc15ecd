// Host absolute paths on the real host: the directory test follows the
// host's own spelling and tells directories from files.
#include <gtest/gtest.h>

#include "platform/CommandLineWord.h"
#include "platform/host/HostPlatform.h"
#include "tests/support/TempDir.h"

namespace {

TEST(HostCommandLine, HostAbsolutePathNeedsAnExistingFirstDirectory) {
  testsupport::TempDir dir;
  ASSERT_EQ(dir.path().rfind("/tmp/", 0), 0u);
  testsupport::write_file(dir.at("file"), "");
  platform::HostPlatform host;
  EXPECT_TRUE(host.is_host_directory(dir.path()));
  EXPECT_FALSE(host.is_host_directory(dir.at("file")));
  EXPECT_FALSE(host.is_host_directory(dir.at("none")));

  EXPECT_TRUE(platform::is_host_absolute_path(host, dir.at("proj/app.tkl")));
  EXPECT_TRUE(platform::is_host_absolute_path(host, "/tmp/"));
  EXPECT_FALSE(platform::is_host_absolute_path(host, "/TMP/x"));
  EXPECT_FALSE(platform::is_host_absolute_path(host, "/tmp"));
  EXPECT_FALSE(platform::is_host_absolute_path(host, "//tmp/x"));
  EXPECT_FALSE(platform::is_host_absolute_path(host, "-tmp/x"));
  EXPECT_FALSE(platform::is_host_absolute_path(host, "tmp/x"));
}

}  // namespace
