#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"

namespace {

// All ten flag fields in one text, so a case compares the whole flag state:
// each letter followed by + or -.
std::string flag_state(const trelk::RunState& rs) {
  // The order of the calls below fixes the layout of DEFAULTS and of every expected string in the
  // table.
  auto f = [](char name, bool on) { return std::string(1, name) + (on ? "+" : "-"); };
  return f('1', rs.flags.redirect_compile) + f('2', rs.flags.redirect_link) + f('C', rs.flags.force_compile) +
         f('K', rs.flags.link_objects) + f('P', rs.flags.list_procedures) + f('L', rs.flags.line_numbers) + f('Q', rs.flags.quiet) +
         f('S', rs.flags.syntax_only) + f('V', rs.flags.assume_memvars) + f('Z', rs.flags.delete_temporaries);
}

const std::string DEFAULTS = "1+2+C-K+P-L+Q-S-V-Z+";

struct Definition {
  std::string name, value;
  // Lets EXPECT_EQ compare whole vectors, which checks the order of the definitions as well as
  // their text.
  bool operator==(const Definition&) const = default;
};

struct FlagCase {
  const char* label;
  std::string before;  // applied first, without definitions
  std::string text;
  bool define_allowed;
  std::string flags;  // the whole flag state afterwards
  std::vector<Definition> definitions;
  std::string console;
  bool error;
};

class FlagsTable : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagsTable, SetsFlagsAndDefinitions) {
  const FlagCase& c = GetParam();
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  // Both calls work on the same state, so the second starts from the flags the first one left. For
  // example, "/K-" followed by "/K+" ends at the defaults again.
  trelk::apply_flags(rs, c.before, false);
  trelk::apply_flags(rs, c.text, c.define_allowed);
  EXPECT_EQ(flag_state(rs), c.flags);
  std::vector<Definition> defined;
  for (const auto& id : rs.identifiers.entries()) defined.push_back({id.name, id.value});
  EXPECT_EQ(defined, c.definitions);
  EXPECT_EQ(os.console, c.console);
  EXPECT_EQ(rs.diag.error_flag, c.error);
}

// 40 characters, of which 31 are kept as a name; the value below has 258, of which 254 are kept.
// The tails differ from the filling, so a cut at the wrong place shows up.
const std::string LONG_NAME = std::string(31, 'A') + "BCDEFGHIJ";
const std::string LONG_VALUE = std::string(254, 'v') + "TAIL";

// A sign behind a letter belongs to that letter: "/QL-C" turns Q on, L off and C on. A dash in
// front is a switch character like the slash, so "-k-" turns K off. D takes the rest of the text,
// which makes "/DTEST/S" define TEST/S and leave S alone. This holds even where definitions are
// not allowed: in "/K- /DTEST /S" only K changes. The first equals sign splits name from value, so
// "-dx=a=b" gives X the value a=b.
INSTANTIATE_TEST_SUITE_P(
    FlagTexts, FlagsTable,
    ::testing::Values(
        FlagCase{"SeveralFlagsInOneText", "", "/QL-C", true, "1+2+C+K+P-L-Q+S-V-Z+", {}, "", false},
        FlagCase{"LowerCaseWithDashSwitch", "", "-k-", true, "1+2+C-K-P-L+Q-S-V-Z+", {}, "", false},
        FlagCase{"PlusTurnsOn", "/K-", "/K+", true, DEFAULTS, {}, "", false},
        FlagCase{"UnknownLetterIgnored", "", "/X", true, DEFAULTS, {}, "", false},
        FlagCase{"DigitsAndAllLetters", "", "/1-2-cpqsv", true, "1-2-C+K+P+L+Q+S+V+Z+", {}, "", false},
        FlagCase{"SwitchOffEveryFlag", "/CPQSV", "/1-/2-/C-/K-/P-/L-/Q-/S-/V-", true, "1-2-C-K-P-L-Q-S-V-Z+", {},
                 "", false},
        FlagCase{"DefinitionIgnoredInFlagsText", "", "/K- /DTEST /S", false, "1+2+C-K-P-L+Q-S-V-Z+", {}, "", false},
        FlagCase{"DefinitionAfterFlags", "", "/S/DTEST=1", true, "1+2+C-K+P-L+Q-S+V-Z+", {{"TEST", "1"}}, "", false},
        FlagCase{"FlagsAfterDefinitionBelongToIt", "", "/DTEST/S", true, DEFAULTS, {{"TEST/S", ""}}, "", false},
        FlagCase{"NameUpperCasedValueKeepsCase", "", "/Dver=Beta", true, DEFAULTS, {{"VER", "Beta"}}, "", false},
        FlagCase{"LowerCaseD", "", "-dx=a=b", true, DEFAULTS, {{"X", "a=b"}}, "", false},
        FlagCase{"HiddenKeepTemporaries", "", "/!Z", true, "1+2+C-K+P-L+Q-S-V-Z-", {}, "", false},
        FlagCase{"HiddenFlagLowerCase", "", "/!z", true, "1+2+C-K+P-L+Q-S-V-Z-", {}, "", false},
        FlagCase{"HiddenFlagWithSign", "", "/!-Z", true, "1+2+C-K+P-L+Q-S-V-Z-", {}, "", false},
        FlagCase{"BangWithoutZ", "", "/!X/!", true, DEFAULTS, {}, "", false},
        FlagCase{"DefinitionStartingWithEquals", "", "/D=x", true, DEFAULTS, {},
                 "[TRELK] /D identifiers must not start with =.\n", true},
        FlagCase{"BareDefinitionAddsEmptyEntry", "", "/D", true, DEFAULTS, {{"", ""}}, "", false},
        FlagCase{"LongNameCutValueKept", "", "/D" + LONG_NAME + "=v", true, DEFAULTS,
                 {{std::string(31, 'A'), "v"}}, "", false},
        FlagCase{"LongValueCut", "", "/DX=" + LONG_VALUE, true, DEFAULTS, {{"X", std::string(254, 'v')}}, "",
                 false},
        FlagCase{"TrailingSignAtEnd", "/C", "C-", true, DEFAULTS, {}, "", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CommandLineFlags, AppliesEveryArgumentFromTheFirstFlagArgument) {
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  rs.run.args = {"trelk", "PROJ", "BUILD", "/K-", "/C", "/DA=1"};
  // The index counts the program name as 0, so 3 points at "/K-" and the two arguments behind it
  // are applied as well.
  rs.run.first_flag_arg = 3;
  trelk::apply_command_line_flags(rs, true);
  EXPECT_EQ(flag_state(rs), "1+2+C+K-P-L+Q-S-V-Z+");
  ASSERT_EQ(rs.identifiers.entries().size(), 1u);
  EXPECT_EQ(rs.identifiers.entries()[0].name, "A");

  // A later pass without definitions changes the flags again but defines nothing.
  rs.flags.link_objects = true;
  trelk::apply_command_line_flags(rs, false);
  // link_objects was switched on just before, so K- can only come from applying "/K-" again.
  EXPECT_EQ(flag_state(rs), "1+2+C+K-P-L+Q-S-V-Z+");
  EXPECT_EQ(rs.identifiers.entries().size(), 1u);
  EXPECT_EQ(rs.run.first_flag_arg, 3);
}

TEST(CommandLineFlags, ArgumentsBeforeTheFirstFlagArgumentAreNotFlags) {
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  // "sq" as a procedure name would otherwise turn on /S and /Q.
  rs.run.args = {"trelk", "proj", "sq"};
  // Equal to the number of arguments, so the range of flag arguments is empty.
  rs.run.first_flag_arg = 3;
  trelk::apply_command_line_flags(rs, true);
  EXPECT_EQ(flag_state(rs), DEFAULTS);
}

}  // namespace
