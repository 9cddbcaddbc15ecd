// How TRELKCON reads its one argument before the DOS rules see it: a host
// absolute path is a file name, and --help and --version keep their GNU
// meaning; every other text beginning with "/" or "-" keeps its DOS meaning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelkcon/Converter.h"

namespace {

const std::string kOld = "lib clipper\r\n";
const std::string kNew = "LIBRARY clipper\r\n";

// A disk holding the default command file and a script in a host directory.
struct Disk {
  platform::MemoryPlatform os;
  Disk() {
    os.host_directories = {"/home", "/c"};
    os.add_file(".\\TRELK.TKL", kOld);
    os.add_file("/home/me/old.lnk", kOld);
    os.add_file("/c/prog.lnk", kOld);
  }
  int run(const std::string& argument) { return trelkcon::run_trelkcon(os, {"trelkcon", argument}); }
};

TEST(TrelkconCommandLine, HostAbsolutePathNamesTheFileConverted) {
  struct Case {
    std::string argument, result;  // result: the .TKL file written ("" for none)
    bool default_converted;        // .\TRELK.TKL became TRELK.TKX
  };
  const Case cases[] = {
      {"/home/me/old.lnk", "/HOME/ME/OLD.TKL", false},
      {"/c/prog.lnk", "/C/PROG.TKL", false},
      // Not plainly a host path: a DOS flag text, so the default file.
      {"/home", "TRELK.TKL", true},
      {"/nohost/me/old.lnk", "TRELK.TKL", true},
      {"//home/me/old.lnk", "TRELK.TKL", true},
      {"/HOME/me/old.lnk", "TRELK.TKL", true},  // host names are spelled exactly
      {"-home/me/old.lnk", "TRELK.TKL", true},
      {"/K-", "TRELK.TKL", true},
  };
  for (const Case& c : cases) {
    Disk disk;
    EXPECT_EQ(disk.run(c.argument), 0) << c.argument << "\n" << disk.os.console;
    ASSERT_NE(disk.os.file(c.result), nullptr) << c.argument;
    EXPECT_EQ(disk.os.file(c.result)->contents, kNew) << c.argument;
    EXPECT_EQ(disk.os.exists("TRELK.TKX"), c.default_converted) << c.argument;
    EXPECT_EQ(disk.os.file("/home/me/old.lnk")->contents, kOld) << c.argument;
  }
}

TEST(TrelkconCommandLine, HostPathMessagesNameTheFiles) {
  Disk disk;
  disk.run("/home/me/old.lnk");
  EXPECT_NE(disk.os.console.find("[TRELKCON] Conversion complete in file /HOME/ME/OLD.TKL\n"), std::string::npos)
      << disk.os.console;
  Disk missing;
  EXPECT_EQ(missing.run("/home/me/none.lnk"), 1);
  EXPECT_NE(missing.os.console.find("Unable to open command file: /HOME/ME/NONE.LNK\n"), std::string::npos)
      << missing.os.console;
  EXPECT_FALSE(missing.os.exists("TRELK.TKX"));
}

TEST(TrelkconCommandLine, GnuWordsAreExactAndTouchNoFile) {
  Disk usage;
  usage.run("/?");
  Disk help;
  EXPECT_EQ(trelkcon::run_trelkcon(help.os, {"trelkcon", "prog.lnk", "--help"}), 0);
  EXPECT_EQ(help.os.console, usage.os.console);
  EXPECT_TRUE(help.os.created.empty());

  Disk version;
  EXPECT_EQ(version.run("--version"), 0);
  EXPECT_EQ(version.os.console, std::string("trelkcon ") + TRELK_VERSION + "\n");
  EXPECT_TRUE(version.os.created.empty());
  EXPECT_FALSE(version.os.exists("TRELK.TKX"));

  // Anything else beginning with "-" is a DOS flag text: the default file.
  for (const char* word : {"--hel", "--HELP", "--version=1", "--", "-version"}) {
    Disk other;
    EXPECT_EQ(other.run(word), 0) << word;
    EXPECT_TRUE(other.os.exists("TRELK.TKX")) << word;
  }
}

}  // namespace
