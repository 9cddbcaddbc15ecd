#include <gtest/gtest.h>

#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/ExpectedBatch.h"
#include "tests/support/MemoryRun.h"
#include "trelk/help/HelpScreens.h"

namespace {

using trelk_test::MemoryRun;

// The spacer line of the batch file.
using trelk_test::SPACER;
const std::string STAR1 = "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";

// The trailer after compiled sources with /K, /1 and /2 on, for a link line.
std::string trailer(const std::string& link_line) { return trelk_test::trailer(true, link_line); }

// What every run prints before its first message.
std::string run_header() {
  platform::MemoryPlatform banner;
  trelk::show_banner(banner);
  return "\n\n" + banner.console + "\n";
}

TEST(MacroRun, BlockDosLinesAreWrittenForEachSource) {
  MemoryRun run;
  run.os.add_file("PROJ.TKL", MemoryRun::crlf("{FILE A.ASM, B.ASM\n"
                                              "DOS Masm /Zi $fn$;\n"
                                              "DOS $*$\n"
                                              "}\n"));
  run.os.add_file("A.ASM", "");
  run.os.add_file("B.ASM", "");
  run.run({"PROJ"});
  ASSERT_TRUE(run.ran) << run.os.console;
  EXPECT_EQ(run.bat,
            MemoryRun::crlf("Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
                            "Masm /Zi A; >>.\\TRELK.OUT\n" + STAR1 + SPACER +
                            "Echo --- Compiling: B.ASM to .\\B.OBJ ---\n" + "Masm /Zi B; >>.\\TRELK.OUT\n" +
                            STAR1 + trailer("PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT")));
  EXPECT_EQ(run.os.console, run_header());
}

TEST(MacroRun, RuleIsReplayedWithEachSourcesNames) {
  MemoryRun run;
  run.os.add_file("PROJ.TKL", MemoryRun::crlf("LINKER Blinker @$F$ $<$\n"
                                              "EXT .asm\n"
                                              "DOS tasm /mx $F$, $FN$.obj $>$\n"
                                              "* the marker\n"
                                              "DOS $*2$\n"
                                              "ENDEXT\n"
                                              "FILE A.ASM,B.ASM\n"));
  run.os.add_file("A.ASM", "");
  run.os.add_file("B.ASM", "");
  run.run({"PROJ", "/1-"});
  ASSERT_TRUE(run.ran) << run.os.console;
  const std::string star2 = "If eRrOrLeVeL 2 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n";
  // /1- leaves compile output on the screen except where $>$ forces it; the
  // linker line's $<$ keeps the link output out of TRELK.OUT under /2.
  const std::string report =
      "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n" + SPACER +
      "Echo --- Displaying compiler/linker messages ---\nType TRELK.OUT\n" + SPACER +
      "Echo ------------------------------------------------------------\n"
      "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n:TRELKNOOUT\n";
  EXPECT_EQ(
      run.bat,
      MemoryRun::crlf(
          "Echo off\n" + SPACER + "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n" +
          "tasm /mx A.ASM, A.obj  >>.\\TRELK.OUT\n" + star2 + SPACER +
          "Echo --- Compiling: B.ASM to .\\B.OBJ ---\n" + "tasm /mx B.ASM, B.obj  >>.\\TRELK.OUT\n" + star2 +
          "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n" + SPACER +
          "Echo --- Linking the object files ---\nBLINKER @TRELKPER.LNK \n:TRELKEND\n" + SPACER + report +
          "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
          "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n"));
  EXPECT_EQ(run.os.console, run_header());
}

// Every reading of a line expands it again and reports its errors again.
TEST(MacroRun, ErrorsAreReportedOncePerReadingWithTheirLineNumbers) {
  MemoryRun run;
  run.os.add_file("PROJ.TKL",
                  MemoryRun::crlf("EXT .C\n"         // 1
                                  "\n"               // 2
                                  "DOS cl $Q$\n"     // 3: read at definition and per replay
                                  "ENDEXT\n"         // 4
                                  "FILE X.C, Y.C\n"  // 5
                                  "{FILE A.ASM\n"    // 6
                                  "DOS masm $FN\n"   // 7: scan, probe and step
                                  "}\n"              // 8
                                  "DOS $F$\n"        // 9: refused where it stands
                                  "ECHO ok $\n"));   // 10
  for (const char* name : {"X.C", "Y.C", "A.ASM"}) run.os.add_file(name, "");
  run.run({"PROJ"});
  EXPECT_FALSE(run.ran);
  const std::string unknown =
      "PROJ.TKL(3): Macro error.  Unknown macro.\nPROJ.TKL(3): Macro error.  No terminating $\n";
  const std::string unclosed = "PROJ.TKL(7): Macro error.  No terminating $\n";
  EXPECT_EQ(run.os.console, run_header() + unknown + unknown + unknown + unclosed + unclosed + unclosed +
                                "PROJ.TKL(9): DOS command invalid in this location.\n"
                                "PROJ.TKL(10): Incomplete macro\n");
}

}  // namespace
