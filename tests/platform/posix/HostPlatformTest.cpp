#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/DosPath.h"
#include "platform/FileStamp.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostPlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::names_in;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

class HostPlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  std::string read_all(std::string_view dos) {
    auto in = os.open_read(dos);
    if (!in) return "<none>";
    std::string text;
    for (int c; (c = in->get()) != -1;) text.push_back(static_cast<char>(c));
    return text;
  }
  TempDir dir;
  platform::HostPlatform os;
};

TEST_F(HostPlatformFiles, WritesCrLfAndReadsItBackAsLineFeeds) {
  write_file(dir.at("raw.tkl"), std::string("A\r\nB\0C\r\n\x1aJUNK", 13));
  auto w = os.create("NEW.TXT");
  ASSERT_TRUE(w);
  w->write("Echo off\nline two\n");
  EXPECT_TRUE(w->close());
  EXPECT_EQ(read_file(dir.at("NEW.TXT")).value_or(""), "Echo off\r\nline two\r\n");
  EXPECT_EQ(read_all("new.txt"), "Echo off\nline two\n");
  EXPECT_EQ(read_all("RAW.TKL"), std::string("A\nB\0C\n", 6));
  EXPECT_EQ(read_all("MISSING.TKL"), "<none>");
}

TEST_F(HostPlatformFiles, CreateTruncatesAnExistingFileOfAnotherCase) {
  write_file(dir.at("trelkper.bat"), "old contents that are longer\r\n");
  auto w = os.create(".\\TRELKPER.BAT");
  ASSERT_TRUE(w);
  w->write("Echo off\n");
  ASSERT_TRUE(w->close());
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"trelkper.bat"});
  EXPECT_EQ(read_file(dir.at("trelkper.bat")).value_or(""), "Echo off\r\n");
}

TEST_F(HostPlatformFiles, CreateFailsWhereNoFileCanBe) {
  std::filesystem::create_directory(dir.at("obj"));
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(os.create("OBJ"));
  EXPECT_FALSE(os.create("PIPE")) << "opening a pipe would block";
  EXPECT_FALSE(os.create("NODIR\\X.TXT"));
  EXPECT_FALSE(os.create(std::string("A\0B", 3)));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"obj", "pipe"}));
}

TEST_F(HostPlatformFiles, FindFirstSeesNormalFilesOnly) {
  write_file(dir.at("main.prg"), "x");
  std::filesystem::create_directory(dir.at("obj"));
  ASSERT_EQ(::mkfifo(dir.at("pipe.prg").c_str(), 0600), 0);
  std::filesystem::create_symlink("main.prg", dir.at("link.prg"));
  EXPECT_TRUE(os.find_first("MAIN.PRG"));
  EXPECT_TRUE(os.find_first("LINK.PRG"));
  EXPECT_FALSE(os.find_first("OBJ"));
  EXPECT_FALSE(os.find_first("PIPE.PRG"));
  EXPECT_FALSE(os.open_read("PIPE.PRG")) << "opening a pipe would block";
  EXPECT_FALSE(os.find_first("NONE.PRG"));
  EXPECT_FALSE(os.remove("OBJ"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.at("obj")));
}

TEST_F(HostPlatformFiles, StampIsTheLocalLastWriteTimeInDosWords) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::uint16_t date, time;
  };
  const Case cases[] = {
      // 2024-03-05 13:47:31: seconds/2 truncated to 15.
      {2024, 3, 5, 13, 47, 31, (44 << 9) | (3 << 5) | 5, (13 << 11) | (47 << 5) | 15},
      {1980, 1, 1, 0, 0, 0, 0x0021, 0},
      {1999, 12, 31, 23, 59, 59, (19 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
      {1975, 6, 15, 10, 30, 0, 0x0021, 0},  // before 1980: clamped
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string name = "f" + std::to_string(n++) + ".obj";
    write_file(dir.at(name), "x");
    ASSERT_TRUE(testsupport::set_local_mtime(dir.at(name), c.year, c.month, c.day, c.hour, c.minute, c.second));
  }
  n = 0;
  for (const auto& c : cases) {
    std::string name = "f" + std::to_string(n++) + ".obj";
    auto stamp = os.find_first(platform::dos_upper(name));
    ASSERT_TRUE(stamp) << name;
    EXPECT_EQ(stamp->date, c.date) << c.year;
    EXPECT_EQ(stamp->time, c.time) << c.year;
  }
}

TEST_F(HostPlatformFiles, StampKeepsTheHostsFullPrecisionTime) {
  // Two files in one two-second slot: equal DOS words, the finer time tells them apart.
  write_file(dir.at("early.obj"), "x");
  write_file(dir.at("late.prg"), "x");
  struct timespec early[2] = {{1'700'000'000, 100'000'000}, {1'700'000'000, 100'000'000}};
  struct timespec late[2] = {{1'700'000'001, 700'000'123}, {1'700'000'001, 700'000'123}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("early.obj").c_str(), early, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("late.prg").c_str(), late, 0), 0);
  auto a = os.find_first("EARLY.OBJ");
  auto b = os.find_first("LATE.PRG");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->written_ns.value_or(0), 1'700'000'000'100'000'000LL);
  EXPECT_EQ(b->written_ns.value_or(0), 1'700'000'001'700'000'123LL);
  EXPECT_EQ(*a, *b) << "the DOS words stay as the directory search reports them";
  EXPECT_TRUE(platform::is_newer(*b, *a));
  EXPECT_FALSE(platform::is_newer(*a, *b));
}

TEST_F(HostPlatformFiles, AFileIsStampedOnceUntilWrittenThroughUs) {
  write_file(dir.at("main.obj"), "x");
  ASSERT_TRUE(testsupport::set_local_mtime(dir.at("main.obj"), 2000, 1, 1, 0, 0, 0));
  auto first = os.find_first("MAIN.OBJ");
  ASSERT_TRUE(first);
  EXPECT_EQ(*os.find_first("main.obj"), *first);
  EXPECT_EQ(*os.find_first(".\\Main.Obj"), *first);
  EXPECT_EQ(os.paths().stamps_taken(), 1u);

  auto w = os.create("MAIN.OBJ");
  ASSERT_TRUE(w);
  w->write("new");
  ASSERT_TRUE(w->close());
  auto second = os.find_first("MAIN.OBJ");
  ASSERT_TRUE(second);
  EXPECT_GT(*second, *first) << "the stamp from before the write must not be served";
}

TEST_F(HostPlatformFiles, RemoveAndRenameKeepTheCacheRight) {
  write_file(dir.at("a.clp"), "A");
  write_file(dir.at("B.TKL"), "B");
  ASSERT_TRUE(os.find_first("A.CLP"));

  // The target exists in another letter case: DOS rename refuses, nothing changes.
  EXPECT_FALSE(os.rename("A.CLP", "b.tkl"));
  EXPECT_FALSE(os.rename("A.CLP", "B.TKL"));
  EXPECT_FALSE(os.rename("NONE.CLP", "C.CLP"));
  EXPECT_FALSE(os.rename("A.CLP", "NODIR\\C.CLP"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.clp", "B.TKL"}));
  EXPECT_EQ(read_file(dir.at("B.TKL")).value_or(""), "B");

  EXPECT_TRUE(os.rename("a.clp", "C.CLP"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"C.CLP", "B.TKL"}));
  EXPECT_FALSE(os.find_first("A.CLP"));
  EXPECT_TRUE(os.find_first("c.clp"));
  EXPECT_FALSE(os.rename("B.TKL", "C.CLP"));

  EXPECT_TRUE(os.remove("c.clp"));
  EXPECT_FALSE(os.find_first("C.CLP"));
  EXPECT_FALSE(os.remove("C.CLP"));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"B.TKL"});
}

TEST_F(HostPlatformFiles, EnvironmentComesFromTheProcess) {
  testsupport::ScopedEnv env;
  env.set("TRELK_TEST_VALUE", "C:\\SRC;D:\\X");
  env.set("TRELK_TEST_EMPTY", "");
  env.set("TRELK_TEST_UNSET", std::nullopt);
  EXPECT_EQ(os.get_env("TRELK_TEST_VALUE").value_or("<none>"), "C:\\SRC;D:\\X");
  EXPECT_EQ(os.get_env("TRELK_TEST_EMPTY").value_or("<none>"), "");
  EXPECT_FALSE(os.get_env("TRELK_TEST_UNSET"));
}

// The command runner: COMSPEC, command.com along PATH, or the built-in one.
class HostPlatformInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    env.set("COMSPEC", std::nullopt);
    env.set("PATH", dir.at("empty-bin"));
    std::filesystem::create_directory(dir.at("empty-bin"));
  }
  // A shell script that records its arguments in a file and exits with a code.
  void make_recorder(const std::string& path, const std::string& record, int code) {
    write_file(path, "#!/bin/sh\necho \"$@\" > " + record + "\nexit " + std::to_string(code) + "\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  TempDir dir;
  testsupport::ScopedEnv env;
  platform::HostPlatform os;
};

TEST_F(HostPlatformInterpreter, ComspecProgramGetsSlashCAndTheText) {
  make_recorder(dir.at("shell/rec.sh"), dir.at("args.txt"), 3);
  env.set("COMSPEC", "SHELL\\REC.SH");  // a DOS path, found case-insensitively
  ASSERT_FALSE(os.find_first("ARGS.TXT"));  // the listing is cached before the run
  EXPECT_EQ(os.run_interpreter("TRELKPER"), 3);
  EXPECT_EQ(read_file(dir.at("args.txt")).value_or(""), "/c TRELKPER\n");
  EXPECT_TRUE(os.find_first("ARGS.TXT")) << "the cache must be dropped after the child ran";
}

TEST_F(HostPlatformInterpreter, ComspecAcceptsAHostAbsolutePath) {
  make_recorder(dir.at("rec.sh"), dir.at("args.txt"), 0);
  env.set("COMSPEC", dir.at("rec.sh"));
  EXPECT_EQ(os.run_interpreter("TRELKPER"), 0);
  EXPECT_EQ(read_file(dir.at("args.txt")).value_or(""), "/c TRELKPER\n");
}

TEST_F(HostPlatformInterpreter, CommandComIsFoundAlongPathInAnyCase) {
  make_recorder(dir.at("bin/COMMAND.COM"), dir.at("args.txt"), 7);
  env.set("COMSPEC", "NOSUCH.EXE");
  env.set("PATH", "/nonexistent-trelk-dir::" + dir.at("empty-bin") + ";" + dir.at("bin"));
  EXPECT_EQ(os.run_interpreter("TRELKPER"), 7);
  EXPECT_EQ(read_file(dir.at("args.txt")).value_or(""), "/c TRELKPER\n");
}

TEST_F(HostPlatformInterpreter, NonExecutableInterpreterCannotBeStarted) {
  write_file(dir.at("rec.sh"), "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(dir.at("rec.sh").c_str(), 0644), 0);
  env.set("COMSPEC", dir.at("rec.sh"));
  EXPECT_EQ(os.run_interpreter("TRELKPER"), -1);
}

TEST_F(HostPlatformInterpreter, WithoutComspecOrCommandComTheBuiltinRuns) {
  // Neither exists and there is no TRELKPER.BAT: the built-in interpreter cannot run it.
  env.set("COMSPEC", "NOSUCH.EXE");
  EXPECT_EQ(os.run_interpreter("TRELKPER"), -1);
  env.set("COMSPEC", std::nullopt);
  env.set("PATH", std::nullopt);
  EXPECT_EQ(os.run_interpreter("TRELKPER"), -1);
}

}  // namespace
