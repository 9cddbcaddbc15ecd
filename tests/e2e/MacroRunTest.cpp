#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"
#include "trelk/help/HelpScreens.h"

// Whole runs where macros, DOS lines, rules, CLP sequences, sections and the
// preprocessor meet: what one piece hands the next must come out right in the
// files and on the console.
namespace {

using trelk_test::MemoryRun;

const std::string SPACER = "Echo \b\n";
const std::string STAR1 = "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";

// What every run prints before its first message.
std::string run_header() {
  platform::MemoryPlatform banner;
  trelk::show_banner(banner);
  return "\n\n" + banner.console + "\n";
}

// The trailer with the default flags after at least one compile step.
std::string trailer(const std::string& link_line = "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT") {
  return "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" + SPACER + "Echo --- Linking the object files ---\n" +
         link_line + "\n:TRELKEND\n" + SPACER + "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n" + SPACER +
         "Echo --- Displaying compiler/linker messages ---\nType TRELK.OUT\n" + SPACER +
         "Echo ------------------------------------------------------------\n"
         "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n:TRELKNOOUT\n"
         "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
         "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n";
}

// A run of PROJ.TKL (lines given with "\n"). Files the batch file would see
// are captured when it starts; with /!Z the kept temporaries can be read after.
struct Run {
  MemoryRun run;
  std::vector<std::string> watched;
  std::vector<std::pair<std::string, std::string>> at_run;

  Run() {
    auto capture = run.os.on_run;
    run.os.on_run = [this, capture](platform::MemoryPlatform& p) {
      capture(p);
      for (const std::string& name : watched)
        if (const auto* f = p.file(name)) at_run.emplace_back(name, f->contents);
    };
  }

  void add(const std::string& name, const std::string& contents = "") { run.os.add_file(name, contents); }

  void go(const std::string& text, std::vector<std::string> flags = {}) {
    run.os.add_file("PROJ.TKL", MemoryRun::crlf(text));
    flags.insert(flags.begin(), "PROJ");
    run.run(flags);
  }

  // A file as it stands after the run, "" when it is gone.
  std::string left(const std::string& name) const {
    const auto* f = run.os.file(name);
    return f ? f->contents : std::string();
  }

  // A watched file as the batch file would have found it.
  std::string seen(const std::string& name) const {
    for (const auto& [n, contents] : at_run)
      if (n == name) return contents;
    return "<absent>";
  }

  std::string console() const { return run.os.console; }
};

std::string crlf(const std::string& text) { return MemoryRun::crlf(text); }

}  // namespace

// ---------------------------------------------------------------- rules

TEST(MacroRunRules, ForeignLineEndsTheBodyAtDefinitionAndAtReplay) {
  Run t;
  t.add("A.ASM");
  t.go("EXT .ASM\n"         // 1
       "DOS masm $FN$;\n"   // 2
       "FILE X\n"           // 3: ends the rule where it is defined
       "DOS link $FN$\n"    // 4: outside the rule, then
       "ENDEXT\n"           // 5
       "FILE A.ASM\n",      // 6
       {"/!Z"});
  EXPECT_FALSE(t.run.ran);
  EXPECT_EQ(t.console(), run_header() +
                             "PROJ.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n"
                             "PROJ.TKL(4): DOS command invalid in this location.\n"
                             "PROJ.TKL(5): ENDEXT command without matching EXT command.\n"
                             "PROJ.TKL(3): Invalid command inside EXT...ENDEXT sequence.\n");
  EXPECT_EQ(t.left("TRELKPER.BAT"),
            crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" + "masm A; >>.\\TRELK.OUT\n"));
}
