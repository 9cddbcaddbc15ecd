#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/support/ExpectedBatch.h"
#include "trelk/help/HelpScreens.h"

namespace {

using trelk_e2e::crlf;
using trelk_e2e::Scratch;
using Names = std::vector<std::string>;

const std::string BANNER =
    "TRELK  v4.1,  04/26/90  the TRELK developers.  A unified MAKE utility.  Help: /?ACEFMV\n";
// Built from BANNER, so it must stay below it: these constants are initialised in order of
// definition.
const std::string HEADER = "\n\n" + BANNER + "\n";

const std::string MAIN_STEP =
    "Echo \b\n"
    "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
    "Clipper MAIN -m >>.\\TRELK.OUT\n"
    "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
    "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n";

const std::string TRAILER = trelk_test::trailer();

// What the help module prints for a selector, or the usage page for none.
std::string page(const char* selector) {
  // The expected text comes from the help module itself, so the tests check which page an argument
  // leads to, not its wording. An empty selector differs from a null one: "/?" goes to show_help,
  // no argument to show_usage.
  platform::MemoryPlatform os;
  if (selector != nullptr)
    trelk::show_help(os, selector);
  else
    trelk::show_usage(os);
  return os.console;
}

TEST(Spine, HelpRequestsPrintTheirPageAndTouchNoFile) {
  struct Case {
    Names args;
    const char* selector;
  };
  // A lone "/" or "-" counts as no request and gives the usage page. Otherwise the selector is
  // what follows "/?" or "-?", with its case kept, and a later argument such as "x" changes
  // nothing.
  const std::vector<Case> cases = {
      {{}, nullptr},   {{"/"}, nullptr},     {{"-"}, nullptr},    {{"/?"}, ""},     {{"/?X"}, "X"},
      {{"/?A"}, "A"},  {{"/?C"}, "C"},       {{"/?C2"}, "C2"},    {{"/?C3"}, "C3"}, {{"/?E"}, "E"},
      {{"/?F"}, "F"},  {{"-?f", "x"}, "f"},  {{"/?M"}, "M"},      {{"/?M2"}, "M2"}, {{"/?V"}, "V"},
  };
  for (const Case& c : cases) {
    Scratch s;
    // A project that could be built is present, so a run that went on to build would show up in
    // the file list or the interpreter calls.
    s.write_text("TRELK.TKL", "FILE MAIN\n");
    s.write("MAIN.PRG", "");
    const auto r = s.run(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(r.out, "\n\n" + page(c.selector)) << label;
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "TRELK.TKL"})) << label;
    EXPECT_TRUE(s.interpreter_calls().empty()) << label;
  }
}

// "--help" is the usage page and "--version" one line, wherever they stand;
// no other word is read that way, and nothing is opened for either.
TEST(Spine, GnuWordsHelpAndVersion) {
  struct Case {
    Names args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"--version"}, std::string("trelk ") + TRELK_VERSION + "\n"},
      {{"proj", "/C", "--version"}, std::string("trelk ") + TRELK_VERSION + "\n"},
      {{"--help"}, "\n\n" + page(nullptr)},
      {{"proj", "--help"}, "\n\n" + page(nullptr)},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write_text("PROJ.TKL", "FILE MAIN\n");
    s.write("MAIN.PRG", "");
    const auto r = s.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "PROJ.TKL"})) << c.args.back();
    EXPECT_TRUE(s.interpreter_calls().empty()) << c.args.back();
  }
}

// "trelk /home/me/proj/app.tkl" builds that file, not .\TRELK.TKL; the work
// is still done in the current directory.
TEST(Spine, HostAbsolutePathNamesTheCommandFile) {
  Scratch s;
  // The default command file names a different source, so the captured TRELKPER.TK$ below reveals
  // which of the two was read.
  s.write_text("TRELK.TKL", "FILE OTHER\n");
  s.write_text("proj/app.tkl", "FILE MAIN\n");
  s.write("MAIN.PRG", "");
  s.env["TRELK_KEEP_EXTRA"] = "TRELKPER.TK$";
  const auto r = s.run({(s.work / "proj/app.tkl").string(), "/K-"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, HEADER);
  EXPECT_EQ(s.kept("TRELKPER.TK$"), crlf("FILE MAIN\n"));
  // The name has no extension: .TKL is added, and the message shows the whole path in upper case.
  const auto missing = s.run({(s.work / "proj/none").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, HEADER + "[TRELK] Command file " + trelk_e2e::upper((s.work / "proj/NONE.TKL").string()) +
                             " not found.\n");
}

TEST(Spine, MissingCommandFile) {
  Scratch s;
  // An old output file must survive, since a missing command file ends the run before any cleaning
  // up.
  s.write("TRELK.OUT", "old");
  const auto r = s.run({"proj", "/C"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, HEADER + "[TRELK] Command file PROJ.TKL not found.\n");
  EXPECT_EQ(s.files(), Names{"TRELK.OUT"});
}

// A project whose one source is newer than its object.
void out_of_date_project(const Scratch& s) {
  s.write_text("PROJ.TKL", "FILE MAIN\n");
  s.write("MAIN.OBJ", "");
  // A larger age means older: 10 for the object against 5 for the source makes MAIN.PRG the newer.
  // Ages are set after writing, as a write would renew the file time.
  s.set_age("MAIN.OBJ", 10);
  s.write("MAIN.PRG", "");
  s.set_age("MAIN.PRG", 5);
}

TEST(Spine, BuildRunsTheBatchFileAndRemovesTheTemporaries) {
  Scratch s;
  out_of_date_project(s);
  s.write("TRELK.OUT", "from an earlier run");
  s.write("TRELKPER.CLP", "left by an earlier run");
  s.env["TRELK_KEEP_EXTRA"] = "TRELK.OUT TKDUMM.TK$ TRELKPER.TK$";
  s.env["TRELK_LINK_WRITES"] = "MAIN.EXE";
  const auto r = s.run({"proj"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, HEADER);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.interpreter_calls(), Names{"/c TRELKPER"});
  EXPECT_EQ(s.kept("TRELKPER.BAT"), crlf("Echo off\n" + MAIN_STEP + TRAILER));
  EXPECT_TRUE(s.kept("TRELKPER.LNK").has_value());
  EXPECT_EQ(s.kept("TKDUMM.TK$"), crlf("dummy file\n"));
  EXPECT_EQ(s.kept("TRELKPER.TK$"), crlf("FILE MAIN\n"));
  EXPECT_FALSE(s.kept("TRELK.OUT").has_value()) << "the old output must be gone before the batch file runs";
  EXPECT_EQ(s.files(), (Names{"MAIN.EXE", "MAIN.OBJ", "MAIN.PRG", "PROJ.TKL"}));
}

TEST(Spine, KeepFlagLeavesTheTemporariesForInspection) {
  Scratch s;
  out_of_date_project(s);
  s.env["TRELK_LINK_WRITES"] = "MAIN.EXE";
  const auto r = s.run({"proj", "/!Z"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.interpreter_calls(), Names{"/c TRELKPER"});
  EXPECT_EQ(s.files(), (Names{"MAIN.EXE", "MAIN.OBJ", "MAIN.PRG", "PROJ.TKL", "TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$"}));
  EXPECT_EQ(s.read("TRELKPER.BAT"), s.kept("TRELKPER.BAT"));
  EXPECT_EQ(s.read("TRELKPER.LNK"), s.kept("TRELKPER.LNK"));
}

// Every line a run prints after its header must be one of its messages.
void expect_only_messages(const std::string& out, const std::string& command_file) {
  // Must be an ASSERT: it leaves the function before the next substr, which would throw on output
  // shorter than the header.
  ASSERT_EQ(out.substr(0, HEADER.size()), HEADER);
  std::string rest = out.substr(HEADER.size());
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\n', start);
    // Going on with npos would make start wrap to 0 and the loop would never end.
    ASSERT_NE(end, std::string::npos) << "unterminated output line";
    const std::string line = rest.substr(start, end - start);
    // rfind with position 0 is a "starts with" test that doesn't search the rest of a long line.
    const bool message = line.rfind("[TRELK] ", 0) == 0 || line.rfind(command_file + "(", 0) == 0 ||
                         line == "Nothing needed compiling.";
    EXPECT_TRUE(message) << line.substr(0, 200);
    // For ".\TRELK.TKL", 11 characters, the limit is 11 + 8 + 254 = 273.
    EXPECT_LE(line.size(), command_file.size() + 8 + 254) << "message longer than its buffer";
    start = end + 1;
  }
}

TEST(Spine, HostileCommandFilesEndCleanly) {
  struct Case {
    const char* label;
    std::string contents;
  };
  std::string binary;
  // A fixed formula gives the same bytes on each run, so a failure can be repeated: i = 1 gives
  // 7919 & 0xFF = 239, i = 8 gives 121.
  for (int i = 0; i < 65536; ++i) binary.push_back(static_cast<char>((i * 7919 + (i >> 3)) & 0xFF));
  // NulBytes passes its length explicitly, because a string built from the bare literal would stop
  // after "FILE MA".
  const std::vector<Case> cases = {
      {"NulBytes", std::string("FILE MA\0IN\r\nOBJECT \0\0\0\r\nFLA\0GS /C\r\n\0\0\0\0\r\n", 40)},
      {"HundredKilobyteLines", "FILE " + std::string(100 * 1024, 'M') + "\r\nLINKER " +
                                   std::string(100 * 1024, '%') + "\r\n$" + std::string(100 * 1024, '$') + "\r\n"},
      {"BinaryData", binary},
      {"BinaryWithoutLineEnds", std::string(200 * 1024, '\x01')},
  };
  for (const Case& c : cases) {
    Scratch s;
    s.write("TRELK.TKL", c.contents);
    s.write("MAIN.PRG", "");
    const auto r = s.run({"/K-"});
    // Either outcome is accepted, build or refusal; the temporaries must be gone in both cases.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.label << " status " << r.status;
    EXPECT_EQ(r.err, "") << c.label;
    expect_only_messages(r.out, ".\\TRELK.TKL");
    for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$"})
      EXPECT_FALSE(s.exists(name)) << c.label << " " << name;
  }
}

TEST(Spine, FortyThousandLinesBuild) {
  Scratch s;
  std::string text;
  for (int i = 0; i < 40000; ++i) text += i % 2 ? "* comment line\n" : "OBJECT PART\n";
  text += "FILE MAIN\n";
  s.write_text("TRELK.TKL", text);
  s.write("PART.OBJ", "");
  s.write("MAIN.PRG", "");
  // The script's first FILE entry names the program.
  s.env["TRELK_LINK_WRITES"] = "PART.EXE";
  const auto r = s.run({"/C"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, HEADER);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.interpreter_calls(), Names{"/c TRELKPER"});
  EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "PART.EXE", "PART.OBJ", "TRELK.TKL"}));
}

}  // namespace
