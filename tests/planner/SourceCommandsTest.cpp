#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/StateFixture.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/planner/SourceCommands.h"

namespace {

using platform::FileStamp;
using platform::make_stamp;

// A stamp n two-second steps after a fixed moment.
FileStamp at(int steps) { return make_stamp(2025, 6, 1, 10, 0, 2 * steps); }

using trelk_test::crlf;

// The built-in step for a source in the current directory, default flags, no OBJDIR.
std::string clipper_step(const std::string& name) {
  // If ERRORLEVEL 1 holds for exit codes of 1 and above. After a failed compile the object is
  // erased, so the next run finds it missing and compiles again.
  return "Echo \b\n"
         "Echo --- Compiling: " + name + ".PRG to .\\" + name + ".OBJ ---\n"
         "Clipper " + name + " -m >>.\\TRELK.OUT\n"
         "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
         "If ERRORLEVEL 1 Erase .\\" + name + ".OBJ >NUL:\n";
}

// Source commands fed by a small dispatch loop, on the in-memory disk, after
// the control phase closed for Summer'87 and a PLINK86 script.
struct Planner : trelk_test::StateFixture {
  // Every command line the loop met that is not a source command, as read.
  std::vector<std::string> others;

  // The close derives the linker kind itself, so the kind is set after it. Source counting starts
  // at 1: one name leaves it at 2, two names at 3.
  Planner() {
    rs.run.command_file_name = "CMD.TKL";
    close_control_phase();
    rs.planner.linker_kind = trelk::LINKER_KIND_PLINK86;
    rs.planner.source_count = 1;
    open_streams();
  }

  // Interprets the command file's lines ("\n"-separated, each ending in "\n").
  void run(const std::string& lines) {
    open_input("CMD.TKL", crlf(lines));
    rs.diag.line_number = 0;
    while (!trelk::next_command_line(rs)) {
      const std::string word = rs.line.command_word;
      if (word == "FILE" || word == "{FILE" || word == "LFILE" || word == "{LFILE") {
        // The brace is passed on as block_form before the call. The handler then reads the block
        // lines itself, and a block line that turns up in others means it stopped too early.
        rs.line.block_form = word[0] == '{';
        trelk::handle_source_command(rs, word.find("LFILE") != std::string::npos);
      } else {
        others.push_back(std::to_string(rs.diag.line_number) + " " + rs.line.buffer);
      }
      rs.line.block_form = false;
      // An OBJALT choice lasts for one command, except inside a CLP sequence, where it is kept.
      if (!rs.clp.in_sequence) rs.planner.alt_object_dir_active = false;
    }
  }

  int lookups(const std::string& path) {
    auto it = os.stamp_lookups.find(platform::MemoryPlatform::normalise(path));
    return it == os.stamp_lookups.end() ? 0 : it->second;
  }
};

// Gives a test a Planner of its own. Table tests build a new one per case, so files and counters
// do not carry over.
struct SourceCommandsTest : ::testing::Test, Planner {};

struct StampCase {
  const char* what;
  FileStamp source;
  bool object_present;
  FileStamp object;
  bool compiled;
};

TEST_F(SourceCommandsTest, ComparesSourceWithObjectStamp) {
  // Equal stamps count as up to date; a source must be strictly newer. at(6) lies 12 seconds after
  // the fixed moment and at(5) 10 seconds, so that source is compiled.
  const std::vector<StampCase> cases = {
      {"equal stamps are up to date", at(5), true, at(5), false},
      {"source one step newer", at(6), true, at(5), true},
      {"object newer", at(5), true, at(9), false},
      {"object missing", at(5), false, {}, true},
      // The date word decides before the time word.
      {"later day, earlier hour", make_stamp(2025, 6, 2, 1), true, make_stamp(2025, 6, 1, 23), true},
      {"earlier day, later hour", make_stamp(2025, 6, 1, 23), true, make_stamp(2025, 6, 2, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Planner t;
    t.os.add_file("A.PRG", "", c.source);
    if (c.object_present) t.os.add_file("A.OBJ", "", c.object);
    t.run("FILE A\n");
    EXPECT_EQ(t.bat(), crlf(c.compiled ? clipper_step("A") : ""));
    EXPECT_EQ(t.lnk(), crlf("FILE A.OBJ\n"));
    EXPECT_EQ(t.rs.planner.compile_needed, c.compiled);
    EXPECT_EQ(t.os.console, "");
    EXPECT_FALSE(t.rs.diag.error_flag);
    EXPECT_EQ(t.rs.planner.first_object_name, "A");
    EXPECT_EQ(t.rs.planner.source_count, 2);
  }
}

// A stamp n two-second steps after the fixed moment, with the host's
// full-precision time ms milliseconds into that step.
FileStamp precise(int steps, int ms) {
  FileStamp s = at(steps);
  // The sum is made in milliseconds and scaled to nanoseconds at the end: five steps and 900 ms
  // add 10,900 ms to the base. The LL suffix keeps the product from overflowing an int.
  s.written_ns = (1'748'772'000'000LL + 2000LL * steps + ms) * 1'000'000;
  return s;
}

TEST_F(SourceCommandsTest, ComparesFullPrecisionTimesWhereBothFilesHaveThem) {
  struct Case {
    const char* what;
    FileStamp source, object;
    std::optional<FileStamp> include;  // named by an INC line when given
    bool compiled;
  };
  // Stamps within one two-second step are equal, so only the fine times can tell such files apart:
  // a source 10,900 ms after the base is newer than an object at 10,100 ms and is compiled. When
  // one of the two files lacks a fine time, the stamps decide.
  const std::vector<Case> cases = {
      {"source saved after the object in its two seconds", precise(5, 900), precise(5, 100), {}, true},
      {"source saved before the object in its two seconds", precise(5, 100), precise(5, 900), {}, false},
      {"only the source has a fine time: equal DOS stamps", precise(5, 900), at(5), {}, false},
      {"only the object has a fine time: equal DOS stamps", at(5), precise(5, 100), {}, false},
      {"only the object has a fine time: source a step newer", at(6), precise(5, 100), {}, true},
      {"include saved after the object in its two seconds", precise(1, 0), precise(5, 100), precise(5, 600), true},
      {"include saved before the object in its two seconds", precise(1, 0), precise(5, 600), precise(5, 100), false},
      {"include without a fine time, equal DOS stamps", precise(1, 0), precise(5, 100), at(5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Planner t;
    t.os.add_file("A.PRG", "", c.source);
    t.os.add_file("A.OBJ", "", c.object);
    if (c.include) t.os.add_file("ONE.H", "", *c.include);
    t.run(c.include ? "{FILE A\nINC ONE\n}\n" : "FILE A\n");
    EXPECT_EQ(t.bat(), crlf(c.compiled ? clipper_step("A") : ""));
    EXPECT_EQ(t.rs.planner.compile_needed, c.compiled);
    EXPECT_EQ(t.os.console, "");
  }
}

TEST_F(SourceCommandsTest, MissingObjectLeavesIncludesUnexamined) {
  os.add_file("A.PRG", "", at(1));
  // A missing object already decides the matter, so the absent INC files are neither looked up nor
  // reported. The block still has to be read through, or its lines would turn up in others.
  run("{FILE A\nINC NOPE,ALSO.CH\n}\nNEXT\n");
  EXPECT_EQ(bat(), crlf(clipper_step("A")));
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(lookups("NOPE.H"), 0);
  EXPECT_EQ(others, std::vector<std::string>{"4 NEXT"});
}

TEST_F(SourceCommandsTest, IncludeOnSecondLineDecidesAndLaterNamesAreNotLookedUp) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("A.OBJ", "", at(3));
  os.add_file("ONE.H", "", at(2));
  os.add_file("TWO.H", "", at(4));
  // ONE is older than the object and TWO is newer, so TWO decides. LATER and GONE do not exist,
  // and stay unreported because they are not looked for.
  run("{FILE A\nINC ONE\nINC TWO,LATER\nINC GONE\n}\nNEXT\n");
  EXPECT_EQ(bat(), crlf(clipper_step("A")));
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(lookups("LATER.H"), 0);
  EXPECT_EQ(lookups("GONE.H"), 0);
  EXPECT_EQ(others, std::vector<std::string>{"6 NEXT"});
}

TEST_F(SourceCommandsTest, OlderIncludesKeepTheObjectUpToDate) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("A.OBJ", "", at(3));
  os.add_file("ONE.H", "", at(3));
  os.add_file("SUB\\TWO.CH", "", at(2));
  // ONE has the same stamp as the object and does not count as newer. It gets the extension .H,
  // while TWO.CH keeps the written one. The DOS line belongs to a compile step and is skipped
  // without one.
  run("{FILE A\nINC ONE, SUB\\TWO.CH\nDOS NEVER WRITTEN\n}\nNEXT\n");
  EXPECT_EQ(bat(), "");
  EXPECT_EQ(lnk(), crlf("FILE A.OBJ\n"));
  EXPECT_EQ(os.console, "");
  EXPECT_FALSE(rs.planner.compile_needed);
  EXPECT_EQ(others, std::vector<std::string>{"5 NEXT"});
}

TEST_F(SourceCommandsTest, ForceCompilesWithoutLookingAtObjectOrIncludes) {
  rs.flags.force_compile = true;
  os.add_file("A.PRG", "", at(1));
  os.add_file("A.OBJ", "", at(9));
  // The object is far newer than the source and GONE.H does not exist; with force_compile set
  // neither is asked about.
  run("{FILE A\nINC GONE\n}\n");
  EXPECT_EQ(bat(), crlf(clipper_step("A")));
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(lookups("A.OBJ"), 0);
  EXPECT_EQ(lookups("GONE.H"), 0);
}

TEST_F(SourceCommandsTest, ListCompilesWhatIsOutOfDateAndLinksEveryNameInOrder) {
  os.add_file("A.PRG", "", at(4));
  os.add_file("A.OBJ", "", at(3));
  os.add_file("B.PRG", "", at(1));
  os.add_file("B.OBJ", "", at(3));
  run("FILE A, B\n");
  EXPECT_EQ(bat(), crlf(clipper_step("A")));
  EXPECT_EQ(lnk(), crlf("FILE A.OBJ\nFILE B.OBJ\n"));
  EXPECT_EQ(rs.planner.first_object_name, "A");
  EXPECT_EQ(rs.planner.source_count, 3);
}

TEST_F(SourceCommandsTest, NameWithoutCommaEndsAtTheBlank) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("B.PRG", "", at(1));
  run("FILE A B\n");
  EXPECT_EQ(lnk(), crlf("FILE A.OBJ\n"));
  EXPECT_EQ(lookups("B.PRG"), 0);
  EXPECT_EQ(os.console, "");
}

TEST_F(SourceCommandsTest, ObjectDirectoriesAndSearchPaths) {
  rs.control.objdir = "OBJ";
  rs.control.fpath = "SRC;..\\COMMON";
  // The closing backslash is needed because the entry is compared with the directory where the
  // source was found, here ..\COMMON\.
  rs.control.objalt_list.push_back({"ALT", "..\\COMMON\\", false});
  os.add_file("A.PRG", "", at(1));
  os.add_file("OBJ\\A.OBJ", "", at(2));
  os.add_file("SRC\\B.PRG", "", at(1));
  os.add_file("OBJ\\B.OBJ", "", at(0));
  os.add_file("..\\COMMON\\C.PRG", "", at(1));
  os.add_file("ALT\\C.OBJ", "", at(2));
  os.add_file("D.PRG", "", at(1));
  // A has an up-to-date object in OBJ. B is found through SRC, and its object at(0) is older than
  // its source at(1). C switches to ALT, where C.OBJ is up to date. D has no object in ALT or in
  // OBJ, so it is compiled twice, once into each directory.
  run("FILE A,B\nFILE C,D\nFILE D\n");
  // C chose the OBJALT directory; it serves D on the same line, not on the next.
  EXPECT_EQ(bat(), crlf("Echo \b\n"
                        "Echo --- Compiling: SRC\\B.PRG to OBJ\\B.OBJ ---\n"
                        "Clipper SRC\\B -m -oOBJ >>.\\TRELK.OUT\n"
                        "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                        "If ERRORLEVEL 1 Erase OBJ\\B.OBJ >NUL:\n"
                        "Echo \b\n"
                        "Echo --- Compiling: D.PRG to ALT\\D.OBJ ---\n"
                        "Clipper D -m -oALT >>.\\TRELK.OUT\n"
                        "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                        "If ERRORLEVEL 1 Erase ALT\\D.OBJ >NUL:\n"
                        "Echo \b\n"
                        "Echo --- Compiling: D.PRG to OBJ\\D.OBJ ---\n"
                        "Clipper D -m -oOBJ >>.\\TRELK.OUT\n"
                        "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                        "If ERRORLEVEL 1 Erase OBJ\\D.OBJ >NUL:\n"));
  EXPECT_EQ(lnk(), crlf("FILE OBJ\\A.OBJ\nFILE OBJ\\B.OBJ\nFILE ALT\\C.OBJ\nFILE ALT\\D.OBJ\n"
                        "FILE OBJ\\D.OBJ\n"));
  EXPECT_EQ(os.console, "");
}

TEST_F(SourceCommandsTest, LfileSearchesTheLdirDirectoryFirst) {
  rs.control.ldir = "C:\\LIB";
  os.add_file("C:\\LIB\\A.PRG", "", at(1));
  os.add_file("A.PRG", "", at(1));
  // A.PRG exists in both places, so the step shows which was found first. The object still goes to
  // the current directory, as OBJDIR is not set.
  run("LFILE A\n");
  EXPECT_EQ(bat(), crlf("Echo \b\n"
                        "Echo --- Compiling: C:\\LIB\\A.PRG to .\\A.OBJ ---\n"
                        "Clipper C:\\LIB\\A -m >>.\\TRELK.OUT\n"
                        "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                        "If ERRORLEVEL 1 Erase .\\A.OBJ >NUL:\n"));
}

TEST_F(SourceCommandsTest, BlockIsReplayedForEveryNameOfItsList) {
  os.add_file("A.ASM", "", at(1));
  os.add_file("B.ASM", "", at(1));
  os.add_file("C.ASM", "", at(1));
  os.add_file("C.OBJ", "", at(5));
  os.add_file("DEFS.INC", "", at(2));
  // A and B have no object and get a step each, with $F$ replaced by name and extension, so MASM
  // $F$; becomes MASM A.ASM;. C.OBJ at(5) is newer than C.ASM and DEFS.INC, so C gets none. NEXT
  // keeps line number 7, as the replay does not move the count.
  run("{FILE A.ASM,B.ASM,C.ASM\nINC DEFS.INC\n* a comment\nDOS MASM $F$;\nDOS $*$\n}\nNEXT\n");
  EXPECT_EQ(bat(), crlf("Echo \b\n"
                        "Echo --- Compiling: A.ASM to .\\A.OBJ ---\n"
                        "MASM A.ASM; >>.\\TRELK.OUT\n"
                        "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                        "Echo \b\n"
                        "Echo --- Compiling: B.ASM to .\\B.OBJ ---\n"
                        "MASM B.ASM; >>.\\TRELK.OUT\n"
                        "If eRrOrLeVeL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"));
  EXPECT_EQ(lnk(), crlf("FILE A.OBJ\nFILE B.OBJ\nFILE C.OBJ\n"));
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(others, std::vector<std::string>{"7 NEXT"});
}

TEST_F(SourceCommandsTest, MissingIncludeIsReportedOncePerNameButLookedUpOnce) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("B.PRG", "", at(1));
  os.add_file("A.OBJ", "", at(2));
  os.add_file("B.OBJ", "", at(2));
  run("{FILE A,B\nINC NOPE\n}\n");
  EXPECT_EQ(os.console,
            "CMD.TKL(2): INC filename not found. NOPE.H\n"
            "CMD.TKL(2): INC filename not found. NOPE.H\n");
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_EQ(lookups("NOPE.H"), 1);
  EXPECT_EQ(lnk(), crlf("FILE A.OBJ\nFILE B.OBJ\n"));
}

TEST_F(SourceCommandsTest, SharedIncludesAreStampedOnceInTheWholeRun) {
  rs.control.ipath = "INC";
  std::string lines;
  // The 300 blocks share COMMON and DEFS.CH and add an include of their own; a later block uses
  // COMMON for two more sources. Unless stamps are kept for the whole run, COMMON is asked for 302
  // times.
  for (int i = 0; i < 300; ++i) {
    std::string n = "S" + std::to_string(i);
    os.add_file(n + ".PRG", "", at(1));
    os.add_file(n + ".OBJ", "", at(3));
    lines += "{FILE " + n + "\nINC COMMON,DEFS.CH\nINC " + n + "\n}\n";
    os.add_file("INC\\" + n + ".H", "", at(2));
  }
  os.add_file("INC\\COMMON.H", "", at(2));
  os.add_file("DEFS.CH", "", at(2));
  lines += "{FILE X1,X2\nINC COMMON\n}\n";
  os.add_file("X1.PRG", "", at(1));
  os.add_file("X2.PRG", "", at(1));
  os.add_file("X1.OBJ", "", at(3));
  os.add_file("X2.OBJ", "", at(3));
  run(lines);
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(bat(), "");
  EXPECT_FALSE(os.stamp_lookups.empty());
  for (const auto& [path, count] : os.stamp_lookups) EXPECT_EQ(count, 1) << path;
  EXPECT_EQ(lookups("INC\\COMMON.H"), 1);
}

struct MessageCase {
  const char* what;
  std::string lines;
  std::string console;
  std::vector<std::string> others = {};
  std::function<void(Planner&)> setup = nullptr;
};

TEST_F(SourceCommandsTest, ReportsFaultyNamesAndBlockLines) {
  const std::vector<MessageCase> cases = {
      {"final comma", "FILE A,\n", "CMD.TKL(1): FILE filename missing.\n"},
      {"no names", "  FILE   \n", "CMD.TKL(1): FILE filename missing.\n"},
      {"empty base name", "FILE .PRG,A\n", "CMD.TKL(1): FILE filename missing.\n"},
      {"path on LFILE", "LFILE C:\\X\\A\n", "CMD.TKL(1): Path specified for LFILE command.\n"},
      {"source not found", "FILE A,NONEXISTENT.XYZW\n", "CMD.TKL(1): File NONEXIST.XYZ not found.\n"},
      {"faults among the INC lines",
       "{FILE A\nINC\nINC .H,NOPE\nOBJECT X\nINC OLD\n}\nNEXT\n",
       "CMD.TKL(2): INC filename missing.\n"
       "CMD.TKL(3): INC filename missing.\n"
       "CMD.TKL(3): INC filename not found. NOPE.H\n"
       "CMD.TKL(4): Invalid command.  Expecting INC, DOS, or }.\n",
       {"7 NEXT"}},
      {"INC after DOS in an up-to-date block", "{FILE A\nDOS X\nINC OLD\nDOS Y\n}\nNEXT\n",
       "CMD.TKL(3): Invalid command.  Expecting }.\n", {"6 NEXT"}},
      {"empty block list skips the block", "{FILE\nINC X\nDOS Y\nOBJECT Z\n}\nNEXT\n",
       "CMD.TKL(1): {FILE filename missing.\n"
       "CMD.TKL(4): Invalid command.  Expecting }.\n",
       {"6 NEXT"}},
      {"refused last name leaves no block lines behind", "{FILE A,GONE\nINC OLD\nDOS Y\n}\nNEXT\n",
       "CMD.TKL(1): File GONE.PRG not found.\n", {"5 NEXT"}},
      {"end of file inside a block", "{FILE A\nINC OLD\n", ""},
      {"wrong Clipper version", "{LFILE A\nINC X\nDOS Y\n}\nNEXT\n",
       "CMD.TKL(1): Wrong Clipper version for single module compiles. Use CLP\n", {"5 NEXT"},
       [](Planner& t) { t.rs.planner.clipper_single_module = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Planner t;
    t.os.add_file("A.PRG", "", at(1));
    t.os.add_file("A.OBJ", "", at(3));
    t.os.add_file("OLD.H", "", at(2));
    if (c.setup) c.setup(t);
    t.run(c.lines);
    EXPECT_EQ(t.os.console, c.console);
    EXPECT_EQ(t.rs.diag.error_flag, !c.console.empty());
    EXPECT_EQ(t.others, c.others);
    EXPECT_EQ(t.bat(), "");
  }
}

TEST_F(SourceCommandsTest, OutOfDateSourceAtEndOfFileInsideBlockIsCompiled) {
  os.add_file("A.PRG", "", at(1));
  run("{FILE A\nINC X\n");
  EXPECT_EQ(bat(), crlf(clipper_step("A")));
  EXPECT_EQ(os.console, "");
}

TEST_F(SourceCommandsTest, HostileLinesAreReportedNotOverrun) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("A.OBJ", "", at(3));  // so that the INC lines are examined
  std::string lines = "FILE " + std::string(300, ',') + "\n";     // cut into two reads
  lines += "{FILE A," + std::string(250, '\xff') + "\n";            // binary name
  lines += "INC " + std::string(120, ',') + std::string("X\0Y", 3) + "\n";
  lines += "INC " + std::string(249, 'Z') + "\n";                   // overlong name
  lines += "}\n{LFILE " + std::string(245, 'Q') + ".\n";           // never closed
  run(lines);
  EXPECT_TRUE(rs.diag.error_flag);
  EXPECT_EQ(os.console.substr(0, 35), "CMD.TKL(1): FILE filename missing.\n");
  EXPECT_NE(os.console.find("CMD.TKL(3): File "), std::string::npos) << os.console;
  EXPECT_NE(os.console.find("CMD.TKL(5): INC filename missing.\nCMD.TKL(5): INC filename not found. X.H\n"
                            "CMD.TKL(6): INC filename not found. ZZZZZZZZ.H\n"),
            std::string::npos)
      << os.console;
  EXPECT_EQ(lookups("X.H"), 1);
  EXPECT_EQ(lookups("ZZZZZZZZ.H"), 1);
  EXPECT_EQ(bat(), "");
}

// A CLP sequence APP open in its scan, with its work file.
struct ClpMemberTest : SourceCommandsTest {
  // Sets the state of an open sequence by hand, after the Planner constructor has closed the
  // control phase. The group object is then APP.OBJ.
  void SetUp() override {
    rs.clp.in_sequence = true;
    rs.clp.name = "APP";
    rs.clp.ext = ".PRG";
    rs.clp.work_stream = os.create("TRELKPER.CLP");
  }
  std::string work_file() const { return text("TRELKPER.CLP"); }
};

TEST_F(ClpMemberTest, ScanListsMembersAndChecksThemAgainstTheGroupObject) {
  rs.control.fpath = "C:\\SRC";
  os.add_file("A.PRG", "", at(1));
  os.add_file("C:\\SRC\\B.PRG", "", at(1));
  os.add_file("APP.OBJ", "", at(3));
  os.add_file("NEW.H", "", at(4));
  // Members are compared with the group object, not with objects of their own. A and B at(1) are
  // older than APP.OBJ at(3), but NEW.H at(4) is newer, so the group has to be compiled. The scan
  // itself writes no compile step and no link entry.
  run("FILE A\n{LFILE B\nINC NEW\n}\nNEXT\n");
  EXPECT_EQ(work_file(), crlf("A.PRG\nC:\\SRC\\B.PRG\n"));
  EXPECT_EQ(rs.clp.member_count, 2);
  EXPECT_TRUE(rs.clp.has_outside_member);
  EXPECT_TRUE(rs.clp.group_needs_compile);
  EXPECT_TRUE(rs.planner.compile_needed);
  EXPECT_EQ(rs.planner.first_object_name, "APP");
  EXPECT_EQ(bat(), "");
  EXPECT_EQ(lnk(), "");
  EXPECT_EQ(others, std::vector<std::string>{"5 NEXT"});
  EXPECT_EQ(os.console, "");
}

TEST_F(ClpMemberTest, RefusesDosLinesAndNamesShadowedInTheCurrentDirectory) {
  os.add_file("A.PRG", "", at(1));
  os.add_file("C:\\SRC\\B.PRG", "", at(1));
  os.add_file("B.PRG", "", at(1));
  os.add_file("APP.OBJ", "", at(3));
  run("{FILE A\nDOS X\nOBJECT Y\n}\nFILE C:\\SRC\\B\nNEXT\n");
  EXPECT_EQ(os.console,
            "CMD.TKL(2): DOS invalid inside CLP...ENDCLP.\n"
            "CMD.TKL(3): Invalid command.  Expecting INC, or }.\n"
            "CMD.TKL(5): Source file already exists in current directory.\n");
  EXPECT_EQ(work_file(), crlf("A.PRG\n"));
  EXPECT_FALSE(rs.clp.has_outside_member);
  EXPECT_FALSE(rs.clp.group_needs_compile);
  EXPECT_EQ(others, std::vector<std::string>{"6 NEXT"});
}

TEST_F(ClpMemberTest, CopyPassCopiesOutsideMembersAndSkipsTheirBlocks) {
  rs.clp.pass = trelk::CLP_PASS_COPY;
  os.add_file("A.PRG", "", at(1));
  os.add_file("SRC\\B.CH", "", at(1));
  rs.control.fpath = "SRC";
  // A lies in the current directory and needs no copy; B.CH comes from SRC and is copied under its
  // own name. The block is passed over in this pass, so the missing X.H is not reported.
  run("{FILE A,B.CH\nINC X\n}\nNEXT\n");
  EXPECT_EQ(bat(), crlf("Copy SRC\\B.CH .\\B.CH >NUL:\n"));
  ASSERT_EQ(rs.planner.copied_source_list.size(), 1u);
  EXPECT_EQ(rs.planner.copied_source_list[0].base_name, "B");
  EXPECT_EQ(rs.planner.copied_source_list[0].extension, ".CH");
  EXPECT_EQ(work_file(), "");
  EXPECT_EQ(others, std::vector<std::string>{"4 NEXT"});
  EXPECT_EQ(os.console, "");
}

}  // namespace
