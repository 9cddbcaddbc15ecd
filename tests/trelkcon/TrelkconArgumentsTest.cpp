// The built TRELKCON started without a shell, so that each argument reaches
// it as written: glob-like texts, host absolute paths, the GNU words.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/platform/HostTempDir.h"
#include "tests/support/ProgramRun.h"

namespace {

using hosttest::read_file;
using hosttest::TempDir;
using hosttest::write_file;

const std::string kOld = "lib clipper\r\n";
const std::string kNew = "LIBRARY clipper\r\n";

// Every file in the directory tree with its bytes.
std::map<std::string, std::string> disk(const TempDir& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file())
      out[std::filesystem::relative(e.path(), dir.path()).string()] = read_file(e.path().string()).value_or("");
  return out;
}

class TrelkconArguments : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
  trelk_test::ProgramResult run(const std::vector<std::string>& args) {
    return trelk_test::run_program(TRELKCON_EXE, args, dir.path());
  }
  TempDir dir;
};

// "-?" is a glob pattern that a shell turns into a name like "-k" found in
// the current directory; "-k" would convert .\TRELK.TKL.
TEST_F(TrelkconArguments, HelpTextsReachTheProgramAsWritten) {
  write_file(dir.at("trelk.tkl"), kOld);
  write_file(dir.at("-k"), "");
  const trelk_test::ProgramResult usage = run({});
  for (const char* args : {"-?", "/?"}) {
    const trelk_test::ProgramResult got = run({args});
    EXPECT_EQ(got.out, usage.out) << args;
    EXPECT_EQ(got.status, 0) << args;
  }
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"trelk.tkl", kOld}, {"-k", ""}}));
}

TEST_F(TrelkconArguments, HostAbsolutePathIsTheFileConverted) {
  write_file(dir.at("trelk.tkl"), kOld);
  write_file(dir.at("sub/old.lnk"), kOld);
  const trelk_test::ProgramResult got = run({dir.at("sub/old.lnk")});
  EXPECT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{
                           {"trelk.tkl", kOld}, {"sub/old.lnk", kOld}, {"sub/OLD.TKL", kNew}}));
}

TEST_F(TrelkconArguments, VersionIsOneLineFromTheProjectVersion) {
  write_file(dir.at("trelk.tkl"), kOld);
  const trelk_test::ProgramResult got = run({"--version"});
  EXPECT_EQ(got.out, std::string("trelkcon ") + TRELK_VERSION + "\n");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(disk(dir), (std::map<std::string, std::string>{{"trelk.tkl", kOld}}));
}

}  // namespace
