// Which rows of a DOS program's final text screen the console still has to show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dosbox/FinalScreen.h"

namespace {

struct ScreenCase {
  const char* name;
  std::string screen;  // rows as the launcher saves them
  std::string shown;   // what the console showed
  std::vector<std::string> unshown;
};

const ScreenCase CASES[] = {
    {"AllShown", "one   \r\ntwo\r\n   \r\n", "one\r\ntwo\r\n", {}},
    {"BlankScreen", "     \r\n\r\n", "", {}},
    {"DirectTextAfterShownLines", "one\r\ntwo\r\n\r\n", "one\n", {"two"}},
    {"BlankRowsBetweenUnshownKept", "+--+\r\n\r\n| x|\r\n\r\n\r\n", "", {"+--+", "", "| x|"}},
    {"ShownRowsInsideAreLeftOut", "head\r\nshown\r\ntail\r\n", "shown\n", {"head", "tail"}},
    {"EachShownLineStandsForOneRow", "ok\r\nok\r\n", "ok\r\n", {"ok"}},
    {"ShownWithoutALineEnd", "Press any key\r\n", "Press any key", {}},
};

class FinalScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FinalScreen, RowsNotShownYet) {
  const ScreenCase& c = GetParam();
  EXPECT_EQ(platform::batch::unshown_screen_lines(c.screen, c.shown), c.unshown);
}

INSTANTIATE_TEST_SUITE_P(Screens, FinalScreen, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
