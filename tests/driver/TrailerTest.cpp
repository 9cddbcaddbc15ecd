#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"
#include "trelk/core/RunState.h"
#include "trelk/driver/Trailer.h"

namespace {

using trelk_test::MemoryRun;

// The trailer's lines by their number; line 4 is the link line of each case.
const std::vector<std::string> LINES = {
    "",
    "If Exist .\\TKDUMMY.TK$ Goto TRELKEND",
    "Echo \x08",
    "Echo --- Linking the object files ---",
    "<link line>",
    ":TRELKEND",
    "Echo \x08",
    "If Not Exist .\\TRELK.OUT goto TRELKNOOUT",
    "Echo \x08",
    "Echo --- Displaying compiler/linker messages ---",
    "Type TRELK.OUT",
    "Echo \x08",
    "Echo ------------------------------------------------------------",
    "Echo Note: Redirected compiler/linker output is in file TRELK.OUT",
    ":TRELKNOOUT",
    "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********",
    "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:",
};

// The table fills this aggregate by position, so a new or moved field shifts the values behind it,
// and the compiler does not notice when one bool takes the place of another.
struct TrailerCase {
  // Also becomes the name of the test, so it has to be unique and may hold no blanks or
  // punctuation.
  const char* label;
  bool compile_needed, link_objects, syntax_only, redirect_compile, redirect_link;
  std::string linker_command;
  bool names_linkfile, force_redirect, suppress_redirect;
  // Indexes into LINES in output order. The empty entry 0 only makes the numbers start at 1.
  std::vector<int> lines;
  std::string link_line;
};

class TrailerTable : public ::testing::TestWithParam<TrailerCase> {};

TEST_P(TrailerTable, WritesTheLinesItsConditionsAsk) {
  const TrailerCase& c = GetParam();
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  // write_trailer puts its text on this stream, so it has to be open before the call.
  rs.run.batch_stream = os.create("TRELKPER.BAT");
  rs.planner.compile_needed = c.compile_needed;
  rs.flags.link_objects = c.link_objects;
  rs.flags.syntax_only = c.syntax_only;
  rs.flags.redirect_compile = c.redirect_compile;
  rs.flags.redirect_link = c.redirect_link;
  rs.control.linker_command = c.linker_command;
  rs.control.linker_names_linkfile = c.names_linkfile;
  rs.control.linker_force_redirect = c.force_redirect;
  rs.control.linker_suppress_redirect = c.suppress_redirect;
  trelk::write_trailer(rs);
  rs.run.batch_stream->close();

  std::string expected;
  for (int n : c.lines) expected += (n == 4 ? c.link_line : LINES[n]) + "\n";
  EXPECT_EQ(os.file("TRELKPER.BAT")->contents, MemoryRun::crlf(expected));
}

// The table uses the first form where redirection is off and the second where it is on.
const std::string PLINK = "PLINK86 @TRELKPER.LNK";
const std::string REDIRECTED = "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT";

INSTANTIATE_TEST_SUITE_P(
    TrailerConditions, TrailerTable,
    ::testing::Values(
        TrailerCase{"CompiledLinkedAllRedirected", true, true, false, true, true, PLINK, true, false, false,
                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, REDIRECTED},
        TrailerCase{"NothingCompiledLinkRedirected", false, true, false, true, true, PLINK, true, false, false,
                    {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, REDIRECTED},
        TrailerCase{"NothingCompiledLinkNotRedirected", false, true, false, true, false, PLINK, true, false, false,
                    {2, 3, 4, 5, 6, 15, 16}, PLINK},
        TrailerCase{"CompiledNoLinkCompileRedirected", true, false, false, true, true, PLINK, true, false, false,
                    {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, ""},
        TrailerCase{"CompiledNoLinkNothingRedirected", true, false, false, false, true, PLINK, true, false, false,
                    {1, 5, 6, 15, 16}, ""},
        TrailerCase{"CompiledLinkOnlyLinkRedirected", true, true, false, false, true, PLINK, true, false, false,
                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, REDIRECTED},
        TrailerCase{"SyntaxOnlyAlwaysReports", true, true, true, false, false, PLINK, true, false, false,
                    {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, ""},
        TrailerCase{"LinkerWithoutLinkFileNamed", false, true, false, true, true, "LINK", false, false, false,
                    {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "LINK @TRELKPER.LNK >>.\\TRELK.OUT"},
        TrailerCase{"LinkerNamingLinkFile", false, true, false, true, true, "LINK @TRELKPER.LNK", true, false,
                    false, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "LINK @TRELKPER.LNK >>.\\TRELK.OUT"},
        TrailerCase{"SuppressWinsOverRedirectFlag", false, true, false, true, true, "BLINKER @TRELKPER.LNK", true,
                    false, true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "BLINKER @TRELKPER.LNK"},
        TrailerCase{"ForceRedirectWithoutFlag", false, true, false, true, false, "BLINKER @TRELKPER.LNK", true,
                    true, false, {2, 3, 4, 5, 6, 15, 16}, "BLINKER @TRELKPER.LNK >>.\\TRELK.OUT"},
        TrailerCase{"PercentAndFormatCharactersUnchanged", false, true, false, true, false,
                    "LINK %1 %s %d %%PATH%% @TRELKPER.LNK", true, false, false, {2, 3, 4, 5, 6, 15, 16},
                    "LINK %1 %s %d %%PATH%% @TRELKPER.LNK"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
