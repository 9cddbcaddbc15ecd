// What every Platform must do, stated once and run against each of them: the
// in-memory twin the unit tests run on and the real host (POSIX on Linux,
// Win32 under Wine). A run planned on the one must come out the same on the
// other, so wherever they part, one of them is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/Platform.h"
#include "platform/StampBatch.h"
#include "platform/host/HostPlatform.h"
#include "platform/memory/MemoryPlatform.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SymbolicLink.h"
#include "tests/support/TempDir.h"

namespace {

using platform::FileStamp;
using platform::make_stamp;

// One platform under test, with the few ways to set up and look at its disk
// from outside the interface. Relative names use "/" between the parts.
class Subject {
 public:
  virtual ~Subject() = default;
  // The platform, its current directory a fresh, empty one.
  virtual platform::Platform& os() = 0;
  // Puts a file with these bytes and this last-write time (local time), past the platform.
  virtual void put_file(const std::string& name, const std::string& bytes, int year, int month, int day, int hour,
                        int minute, int second) = 0;
  // Makes a directory, past the platform.
  virtual void put_directory(const std::string& name) = 0;
  // Makes a symbolic link of a file under a name, past the platform, naming
  // target (which need not exist). Empty once made; else why this platform made none.
  virtual std::string put_link(const std::string& name, const std::string& target) = 0;
  // A file's bytes as stored, or none.
  virtual std::optional<std::string> stored(const std::string& name) = 0;
  // The names in the current directory, upper-cased.
  virtual std::set<std::string> names_here() = 0;
  // From now on every write of a file fails, as on a full disk; false when
  // this platform cannot be made to fail so.
  virtual bool fail_writes() = 0;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class MemorySubject : public Subject {
 public:
  platform::Platform& os() override { return os_; }
  void put_file(const std::string& name, const std::string& bytes, int year, int month, int day, int hour,
                int minute, int second) override {
    os_.add_file(name, bytes, make_stamp(year, month, day, hour, minute, second));
  }
  void put_directory(const std::string& name) override { os_.add_directory(name); }
  std::string put_link(const std::string&, const std::string&) override { return "the in-memory disk holds no links"; }
  std::optional<std::string> stored(const std::string& name) override {
    const auto* f = os_.file(name);
    return f ? std::optional<std::string>(f->contents) : std::nullopt;
  }
  std::set<std::string> names_here() override {
    std::set<std::string> out;
    for (const auto& [key, file] : os_.files)
      if (key.find('\\') == std::string::npos) out.insert(key);
    for (const auto& d : os_.directories)
      if (d.find('\\') == std::string::npos) out.insert(d);
    return out;
  }
  bool fail_writes() override {
    os_.fail_call = os_.calls + 1;  // the next counted call is the write
    return true;
  }

 private:
  platform::MemoryPlatform os_;
};

class HostSubject : public Subject {
 public:
  HostSubject() { host_->set_lock_wait(std::chrono::milliseconds(100)); }
  platform::Platform& os() override { return *host_; }
  void put_file(const std::string& name, const std::string& bytes, int year, int month, int day, int hour,
                int minute, int second) override {
    testsupport::write_file(dir_.at(name), bytes);
    ASSERT_TRUE(testsupport::set_local_mtime(dir_.at(name), year, month, day, hour, minute, second));
  }
  void put_directory(const std::string& name) override { std::filesystem::create_directories(dir_.at(name)); }
  std::string put_link(const std::string& name, const std::string& target) override {
    return testsupport::make_file_symlink(dir_.at(name), dir_.at(target));
  }
  std::optional<std::string> stored(const std::string& name) override { return testsupport::read_file(dir_.at(name)); }
  std::set<std::string> names_here() override {
    std::set<std::string> out;
    for (const auto& n : testsupport::names_in(dir_.path())) out.insert(upper(n));
    return out;
  }
  bool fail_writes() override {
    limit_ = std::make_unique<testsupport::FileSizeLimit>(0);
    return limit_->active();
  }

 private:
  testsupport::TempDir dir_;  // before the platform, which lists it
  std::unique_ptr<platform::HostPlatform> host_ = std::make_unique<platform::HostPlatform>();
  std::unique_ptr<testsupport::FileSizeLimit> limit_;
};

struct Kind {
  const char* name;
  std::function<std::unique_ptr<Subject>()> make;
  friend void PrintTo(const Kind& k, std::ostream* out) { *out << k.name; }
};

class PlatformContract : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { subject = GetParam().make(); }
  platform::Platform& os() { return subject->os(); }

  // Creates a file through the platform and writes text to it.
  void write(const std::string& dos_path, const std::string& text) {
    auto w = os().create(dos_path);
    ASSERT_TRUE(w) << dos_path;
    w->write(text);
    ASSERT_TRUE(w->close()) << dos_path;
  }
  // A file's text read through the platform, or none when it cannot be opened.
  std::optional<std::string> text_of(const std::string& dos_path) {
    auto r = os().open_read(dos_path);
    return r ? std::optional<std::string>(r->text()) : std::nullopt;
  }

  std::unique_ptr<Subject> subject;
};

// ---- a listing: find_first and open_read

TEST_P(PlatformContract, AFileIsFoundByAnySpellingOfItsPath) {
  subject->put_directory("Sub");
  subject->put_file("Sub/Main.prg", "x", 2024, 7, 15, 13, 45, 30);
  const FileStamp want = make_stamp(2024, 7, 15, 13, 45, 30);
  for (const char* path : {"SUB\\MAIN.PRG", "sub\\main.prg", "Sub/Main.Prg", ".\\sub\\MAIN.prg", "./SUB/main.PRG"}) {
    SCOPED_TRACE(path);
    auto stamp = os().find_first(path);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, want);
    EXPECT_EQ(text_of(path), "x");
  }
}

TEST_P(PlatformContract, WhatIsNoNormalFileIsNeverFound) {
  subject->put_directory("SUB");
  subject->put_file("SUB/A.PRG", "x", 2020, 1, 1, 0, 0, 0);
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"NONE.PRG", "no such file"},
      {"SUB", "a directory"},
      {"NONE\\A.PRG", "under a directory that is not there"},
      {"A.PRG", "the name, but in another directory"},
      {"SUB\\A.PR", "a shorter name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + ": " + c.why);
    EXPECT_FALSE(os().find_first(c.path));
    EXPECT_FALSE(os().open_read(c.path));
  }
}

// ---- a stamp

TEST_P(PlatformContract, AStampIsTheDosWordsOfTheLastWrite) {
  struct Case {
    int year, month, day, hour, minute, second;
  } cases[] = {
      {2024, 7, 15, 13, 45, 31},  // odd seconds fall to the two-second slot
      {1999, 12, 31, 23, 59, 58},
      {1980, 1, 1, 0, 0, 0},  // the first moment DOS knows
  };
  // All put before the first look: a platform that keeps stamps for the run
  // need not see what changes past it later.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    subject->put_file("F" + std::to_string(i) + ".OBJ", "o", c.year, c.month, c.day, c.hour, c.minute, c.second);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = "F" + std::to_string(i) + ".OBJ";
    SCOPED_TRACE(name);
    auto stamp = os().find_first(name);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, make_stamp(c.year, c.month, c.day, c.hour, c.minute, c.second));
  }
}

TEST_P(PlatformContract, OwnWritesAreSeenInTheStampsKeptForTheRun) {
  subject->put_file("APP.OBJ", "old", 2001, 1, 1, 0, 0, 0);
  subject->put_file("GONE.OBJ", "old", 2001, 1, 1, 0, 0, 0);
  const FileStamp old_stamp = make_stamp(2001, 1, 1);
  // Asked once before, so a platform that keeps stamps has them all.
  os().prefetch_stamps({platform::StampBatch{{""}, {"APP.OBJ", "GONE.OBJ", "NEW.OBJ"}}});
  ASSERT_EQ(os().find_first("APP.OBJ"), old_stamp);
  ASSERT_TRUE(os().find_first("GONE.OBJ"));
  ASSERT_FALSE(os().find_first("NEW.OBJ"));

  write("app.obj", "rewritten");
  write("NEW.OBJ", "made");
  ASSERT_TRUE(os().remove("GONE.OBJ"));

  auto rewritten = os().find_first("APP.OBJ");
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE(platform::is_newer(*rewritten, old_stamp));
  EXPECT_TRUE(os().find_first("NEW.OBJ"));
  EXPECT_FALSE(os().find_first("GONE.OBJ"));
  EXPECT_EQ(text_of("APP.OBJ"), "rewritten");
}

TEST_P(PlatformContract, StampsTakenAheadChangeNoAnswer) {
  subject->put_directory("SRC");
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("S" + std::to_string(i) + ".PRG");
    if (i % 3 != 0) subject->put_file("SRC/" + names.back(), "s", 2010, 1 + i % 12, 1 + i % 28, i % 24, i, 2 * i % 60);
  }
  std::vector<std::optional<FileStamp>> before;
  for (const auto& n : names) before.push_back(os().find_first("SRC\\" + n));
  os().prefetch_stamps({platform::StampBatch{{"SRC", "", "NONE"}, names}});
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(os().find_first("src\\" + names[i]), before[i]);
    EXPECT_FALSE(os().find_first(names[i]));  // not in the current directory
  }
}

// ---- a rename

TEST_P(PlatformContract, RenameMovesTheFileWithItsStamp) {
  subject->put_file("OLD.TXT", "data", 2015, 6, 1, 10, 20, 30);
  ASSERT_TRUE(os().rename("old.txt", "New.Txt"));
  EXPECT_FALSE(os().find_first("OLD.TXT"));
  EXPECT_FALSE(os().open_read("OLD.TXT"));
  EXPECT_EQ(os().find_first("NEW.TXT"), make_stamp(2015, 6, 1, 10, 20, 30));
  EXPECT_EQ(text_of("new.txt"), "data");
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"NEW.TXT"}));
}

TEST_P(PlatformContract, RenameNeverReplacesAndNeedsItsSource) {
  subject->put_directory("SUB");
  subject->put_file("A.TXT", "a", 2015, 6, 1, 10, 20, 30);
  subject->put_file("b.txt", "b", 2016, 6, 1, 10, 20, 30);
  struct Case {
    const char* from;
    const char* to;
    const char* why;
  } cases[] = {
      {"A.TXT", "B.TXT", "the target exists in another letter case"},
      {"A.TXT", "b.txt", "the target exists"},
      {"NONE.TXT", "C.TXT", "no source"},
      {"A.TXT", "sub", "a directory of that name"},
      {"SUB", "C.TXT", "a directory is no file to rename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(os().rename(c.from, c.to));
    EXPECT_EQ(text_of("A.TXT"), "a");
    EXPECT_EQ(text_of("B.TXT"), "b");
    EXPECT_FALSE(os().find_first("C.TXT"));
  }
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"A.TXT", "B.TXT", "SUB"}));
}

// ---- create, write and remove

TEST_P(PlatformContract, AWrittenFileExistsFromItsCreationAndStoresCrLf) {
  auto w = os().create("OUT.BAT");
  ASSERT_TRUE(w);
  EXPECT_TRUE(os().find_first("OUT.BAT"));  // before a byte is written
  w->write("@ECHO OFF\nCLIPPER A\n");
  w->put('\n');
  ASSERT_TRUE(w->close());
  EXPECT_TRUE(w->close());  // again: the same answer
  EXPECT_EQ(subject->stored("OUT.BAT"), "@ECHO OFF\r\nCLIPPER A\r\n\r\n");
  EXPECT_EQ(text_of("out.bat"), "@ECHO OFF\nCLIPPER A\n\n");
}

// What a flush hands on is in the file while the writer stays open (a
// process killed then loses none of it), and the size counts it.
TEST_P(PlatformContract, AFlushStoresWhatWasWrittenAndTheSizeCountsIt) {
  auto w = os().create("STEPS.JNS");
  ASSERT_TRUE(w);
  EXPECT_EQ(os().file_size("steps.jns"), 0u);
  w->write("AB\n");
  ASSERT_TRUE(w->flush());
  EXPECT_EQ(subject->stored("STEPS.JNS"), "AB\r\n");
  EXPECT_EQ(os().file_size("STEPS.JNS"), 4u);
  w->write("CD\n");
  ASSERT_TRUE(w->flush());
  EXPECT_EQ(subject->stored("STEPS.JNS"), "AB\r\nCD\r\n");
  EXPECT_EQ(os().file_size("Steps.Jns"), 8u);
  ASSERT_TRUE(w->close());
  subject->put_directory("SUB");
  EXPECT_FALSE(os().file_size("SUB"));
  EXPECT_FALSE(os().file_size("NONE.OBJ"));
}

TEST_P(PlatformContract, CreateTruncatesTheFileOfThatNameInAnyCase) {
  subject->put_file("Main.lnk", "a much longer old content", 2001, 1, 1, 0, 0, 0);
  write("MAIN.LNK", "new");
  EXPECT_EQ(text_of("main.lnk"), "new");
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"MAIN.LNK"}));
}

TEST_P(PlatformContract, CreateRefusesTheNameOfADirectory) {
  subject->put_directory("SUB");
  EXPECT_FALSE(os().create("sub"));
  EXPECT_FALSE(os().find_first("SUB"));
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"SUB"}));
}

TEST_P(PlatformContract, RemoveTakesNormalFilesOnly) {
  subject->put_directory("SUB");
  subject->put_file("A.OBJ", "o", 2001, 1, 1, 0, 0, 0);
  EXPECT_FALSE(os().remove("SUB"));
  EXPECT_FALSE(os().remove("NONE.OBJ"));
  EXPECT_TRUE(os().remove("a.obj"));
  EXPECT_FALSE(os().find_first("A.OBJ"));
  EXPECT_FALSE(os().remove("A.OBJ"));  // already gone
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"SUB"}));
}

// ---- links

TEST_P(PlatformContract, NoOtherEntryIsTakenForALink) {
  subject->put_directory("DIR.CLP");
  subject->put_file("PLAIN.CLP", "mine", 2003, 3, 3, 3, 3, 2);
  for (const char* name : {"PLAIN.CLP", "plain.clp", "DIR.CLP", "NONE.CLP", "NONE\\X.CLP"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(os().is_link(name));
    EXPECT_FALSE(os().remove_link(name));
  }
  EXPECT_EQ(text_of("PLAIN.CLP"), "mine");
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"DIR.CLP", "PLAIN.CLP"}));
}

// A link holds nothing of its own: a live one is found as what it names, a
// dangling one not at all, and either is told apart and removed without
// touching, or making, what it names.
TEST_P(PlatformContract, ALinkIsToldApartAndRemovedNeverWhatItNames) {
  subject->put_directory("OUT");
  subject->put_file("OUT/T.TXT", "target", 2003, 3, 3, 3, 3, 2);
  for (const auto& [name, target] : {std::pair{"LIVE.CLP", "OUT/T.TXT"}, std::pair{"DANG.CLP", "OUT/NONE.TXT"}})
    if (const std::string why = subject->put_link(name, target); !why.empty()) GTEST_SKIP() << "no link to test: " << why;
  struct Case {
    const char* name;
    bool live;
  } cases[] = {{"LIVE.CLP", true}, {"dang.clp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(os().is_link(c.name));
    EXPECT_EQ(os().find_first(c.name), c.live ? std::optional<FileStamp>(make_stamp(2003, 3, 3, 3, 3, 2)) : std::nullopt);
    EXPECT_EQ(text_of(c.name), c.live ? std::optional<std::string>("target") : std::nullopt);
    EXPECT_TRUE(os().remove_link(c.name));
    EXPECT_FALSE(os().is_link(c.name));
    EXPECT_FALSE(os().find_first(c.name));
    EXPECT_FALSE(os().remove_link(c.name));  // already gone
  }
  EXPECT_EQ(subject->names_here(), (std::set<std::string>{"OUT"}));
  EXPECT_EQ(subject->stored("OUT/T.TXT"), "target");
  EXPECT_FALSE(subject->stored("OUT/NONE.TXT"));
}

// What the run writes under its own names is made afresh in a link's place,
// never written through it.
TEST_P(PlatformContract, CreateReplacesALinkAndNeverWritesThroughIt) {
  subject->put_directory("OUT");
  subject->put_file("OUT/T.TXT", "target", 2003, 3, 3, 3, 3, 2);
  for (const auto& [name, target] :
       {std::pair{"TRELKPER.BAT", "OUT/T.TXT"}, std::pair{"TRELKPER.LNK", "OUT/MADE.TXT"}})
    if (const std::string why = subject->put_link(name, target); !why.empty()) GTEST_SKIP() << "no link to test: " << why;
  write("TRELKPER.BAT", "batch\n");
  write("TRELKPER.LNK", "link\n");
  EXPECT_EQ(subject->stored("OUT/T.TXT"), "target");
  EXPECT_FALSE(subject->stored("OUT/MADE.TXT"));
  EXPECT_FALSE(os().is_link("TRELKPER.BAT"));
  EXPECT_FALSE(os().is_link("TRELKPER.LNK"));
  EXPECT_EQ(subject->stored("TRELKPER.BAT"), "batch\r\n");
  EXPECT_EQ(subject->stored("TRELKPER.LNK"), "link\r\n");
}

// ---- a failed write

TEST_P(PlatformContract, AFailedWriteIsReportedByClose) {
  auto w = os().create("FULL.TXT");
  ASSERT_TRUE(w);
  if (!subject->fail_writes()) GTEST_SKIP() << "this host cannot be made to fail a write";
  w->write(std::string(100000, 'x') + "\n");
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->close());  // again: the same answer
}

// ---- a lock

TEST_P(PlatformContract, TheDirectoryLockKeepsAnotherRunOutWhileHeld) {
  // The other run is another thread here: what one thread holds, another
  // cannot take, on every platform.
  auto take_elsewhere = [this] {
    bool taken = false;
    std::thread other([&] { taken = os().lock_directory() != nullptr; });
    other.join();
    return taken;
  };
  {
    auto lock = os().lock_directory();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(take_elsewhere());
  }
  EXPECT_TRUE(take_elsewhere());  // released with the lock
  EXPECT_TRUE(os().lock_directory());
}

// ---- the creation watch

TEST_P(PlatformContract, TheWatchSeesFilesMadeSinceItBegan) {
  subject->put_file("BEFORE.TXT", "b", 2001, 1, 1, 0, 0, 0);
  auto watch = os().watch_current_directory();
  ASSERT_TRUE(watch);
  write("Marker.Err", "");
  EXPECT_EQ(watch->appeared("MARKER.ERR"), std::optional<bool>(true));
  EXPECT_EQ(watch->appeared("marker.err"), std::optional<bool>(true));
  EXPECT_EQ(watch->appeared("BEFORE.TXT"), std::optional<bool>(false));
  EXPECT_EQ(watch->appeared("NONE.TXT"), std::optional<bool>(false));
}


INSTANTIATE_TEST_SUITE_P(Platforms, PlatformContract,
                         ::testing::Values(Kind{"Memory", [] { return std::unique_ptr<Subject>(new MemorySubject); }},
                                           Kind{"Host", [] { return std::unique_ptr<Subject>(new HostSubject); }}),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
