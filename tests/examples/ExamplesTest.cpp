// The bundled examples: hello-c is built for real with the host's compiler by
// the built trelk and its own command interpreter; the files shown beside the
// Clipper example are written anew and must not have gone stale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

const std::string EXAMPLES = std::string(TRELK_SOURCE_DIR) + "/examples";

// What a command printed and its exit status.
struct Ran {
  int status = -1;
  std::string output;
};

// Runs a shell command in dir with the search variables of DOS unset, so the
// host's environment cannot change what TRELK finds, and no COMSPEC unless given.
Ran run_in(const std::string& dir, const std::string& command, const std::string& comspec = "") {
  std::string log = dir + "/../run.log";
  std::string line = "cd '" + dir + "' && env -u PRG -u INCLUDE -u OBJ -u LIB -u COMSPEC " +
                     (comspec.empty() ? "" : "COMSPEC='" + comspec + "' ") + command + " > '" + log +
                     "' 2>&1";
  int rc = std::system(line.c_str());
  Ran r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.output = read_file(log).value_or("");
  return r;
}

// The sources whose compile banner a run printed.
std::set<std::string> compiled(const std::string& output) {
  std::set<std::string> out;
  const std::string banner = "--- Compiling: ";
  for (std::size_t at = output.find(banner); at != std::string::npos; at = output.find(banner, at + 1)) {
    std::size_t start = at + banner.size();
    out.insert(output.substr(start, output.find(' ', start) - start));
  }
  return out;
}

// Sets every file of the example to one old time, so that the next change is
// newer by far more than the two seconds DOS stamps can tell apart.
void age_everything(const std::string& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) testsupport::set_local_mtime(e.path().string(), 2021, 3, 4, 5, 6, 8);
}

TEST(HelloCExample, BuildsRunsAndRecompilesOnlyWhatAHeaderTouches) {
  if (std::system("command -v cc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no host C compiler (cc)";
  testsupport::TempDir top;
  ASSERT_FALSE(top.path().empty());
  std::string dir = top.at("hello-c");
  fs::copy(EXAMPLES + "/hello-c", dir, fs::copy_options::recursive);
  const std::string trelk = std::string("'") + TRELK_EXE + "' hello";

  Ran first = run_in(dir, trelk);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(compiled(first.output), (std::set<std::string>{"MAIN.C", "GREET.C", "COUNT.C"})) << first.output;
  EXPECT_EQ(first.output.find("ERRORS FOUND"), std::string::npos) << first.output;
  Ran program = run_in(dir, "./hello TRELK");
  EXPECT_EQ(program.status, 0);
  EXPECT_EQ(program.output, "Hello, TRELK! (built by TRELK)\n\"TRELK\" has 5 letters.\n");
  for (const char* temporary : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TKDUMMY.TK$"})
    EXPECT_FALSE(fs::exists(dir + "/" + temporary)) << temporary;

  Ran again = run_in(dir, trelk);
  EXPECT_NE(again.output.find("\nNothing needed compiling.\n"), std::string::npos) << again.output;
  EXPECT_TRUE(compiled(again.output).empty()) << again.output;

  age_everything(dir);
  ASSERT_TRUE(testsupport::set_local_mtime(dir + "/greet.h", 2022, 1, 1, 0, 0, 0));
  Ran touched = run_in(dir, trelk);
  EXPECT_EQ(compiled(touched.output), (std::set<std::string>{"MAIN.C", "GREET.C"})) << touched.output;

  // A compile that fails raises the error marker: no link, the errors line,
  // and exit status 2, so that "trelk hello && ./hello" runs no old program.
  age_everything(dir);
  std::string broken = read_file(dir + "/count.c").value_or("") + "this is not C;\n";
  testsupport::write_file(dir + "/count.c", broken);
  Ran failed = run_in(dir, trelk + " && ./hello");
  EXPECT_EQ(failed.status, 2) << failed.output;
  EXPECT_EQ(failed.output.find("Hello,"), std::string::npos) << "the old program ran: " << failed.output;
  fs::remove(dir + "/hello");
  failed = run_in(dir, trelk);
  EXPECT_EQ(compiled(failed.output), (std::set<std::string>{"COUNT.C"})) << failed.output;
  EXPECT_NE(failed.output.find("*********** ERRORS FOUND DURING COMPILATION *********"), std::string::npos)
      << failed.output;
  EXPECT_FALSE(fs::exists(dir + "/hello")) << "the link must not run after a failed compile";
  EXPECT_FALSE(fs::exists(dir + "/TKDUMMY.TK$"));
}

TEST(ClipperExample, ShownTrelkOutputIsWhatTrelkWrites) {
  testsupport::TempDir top;
  ASSERT_FALSE(top.path().empty());
  std::string dir = top.at("clipper");
  fs::copy(EXAMPLES + "/clipper", dir, fs::copy_options::recursive);
  fs::remove_all(dir + "/trelk-output");
  // An interpreter that runs nothing: the files stay as TRELK wrote them.
  // It writes only the program, standing for a link that worked.
  std::string idle = top.at("idle.sh");
  testsupport::write_file(idle, "#!/bin/sh\nprintf 'linked\\r\\n' > INVOICE.EXE\n");
  ASSERT_EQ(::chmod(idle.c_str(), 0755), 0);

  Ran r = run_in(dir, std::string("'") + TRELK_EXE + "' app /!Z", idle);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$"}) {
    auto shown = read_file(EXAMPLES + "/clipper/trelk-output/" + name);
    ASSERT_TRUE(shown) << name;
    EXPECT_EQ(read_file(dir + "/" + name).value_or("<not written>"), *shown)
        << name << " has changed: copy the new one into examples/clipper/trelk-output/";
  }
}

}  // namespace
