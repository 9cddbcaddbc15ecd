// Whole runs of TRELK on the in-memory DOS: the command line, the command
// file, the planner and the batch file's frame meeting in one run, compared
// as whole files, whole console text and the files a run leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileStamp.h"
#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"

namespace {

using trelk_test::MemoryRun;
using Names = std::vector<std::string>;
using FileSet = std::set<std::string>;

const std::string HEADER =
    "\n\nTRELK  v4.1,  04/26/90  the TRELK developers.  A unified MAKE utility.  Help: /?ACEFMV\n\n";
// Echo with nothing behind it would show whether echoing is on, so a backspace is printed to get a
// line that looks empty. The constants below are built from this one, which therefore has to be
// defined first.
const std::string SPACER = "Echo \b\n";
// Skips the link step once a compile has left the error marker, so it appears only behind compile
// steps.
const std::string JUMP = "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n";
const std::string END_LABEL = ":TRELKEND\n" + SPACER;
// The Goto passes over the whole report when nothing was written to TRELK.OUT. This part is
// expected only when a step that takes place has its output redirected, or under /S.
const std::string REPORT =
    "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n" + SPACER +
    "Echo --- Displaying compiler/linker messages ---\n"
    "Type TRELK.OUT\n" +
    SPACER +
    "Echo ------------------------------------------------------------\n"
    "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n"
    ":TRELKNOOUT\n";
// The erase line has to come last, because the line above it tests for the same marker file.
const std::string ERRORS =
    "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n"
    "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n";

// The link step with the given link line.
std::string link_step(const std::string& line) {
  return SPACER + "Echo --- Linking the object files ---\n" + line + "\n";
}

const std::string PLINK_LINE = "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT";

// The trailer after compiled sources, default flags.
std::string trailer(const std::string& line = PLINK_LINE) {
  // The jump stands ahead of the link step and its label behind it, so a failed compile skips the
  // link but still reaches the report and the error lines.
  return JUMP + link_step(line) + END_LABEL + REPORT + ERRORS;
}

// The trailer when nothing was compiled and the objects are linked.
std::string link_only_trailer(const std::string& line = PLINK_LINE) {
  // There is no jump here, because no compile step could have raised the marker in this run.
  return link_step(line) + END_LABEL + REPORT + ERRORS;
}

// The built-in Clipper step of dir+name.PRG into the object directory obj.
std::string step(const std::string& dir, const std::string& name, const std::string& obj,
                 const std::string& switches = "") {
  // An empty obj stands for the current directory and is written as ".\\" in the target, while the
  // -o switch is then left out. For example, step("SRC\\", "UTIL", "OBJ") names the target
  // OBJ\UTIL.OBJ and runs "Clipper SRC\UTIL -m -oOBJ >>.\TRELK.OUT".
  const std::string target = obj.empty() ? ".\\" + name + ".OBJ" : obj + "\\" + name + ".OBJ";
  // The switches are joined to what follows without a separator, so the caller has to end them
  // with a blank, as in "-l -q ".
  return SPACER + "Echo --- Compiling: " + dir + name + ".PRG to " + target + " ---\n" + "Clipper " + dir +
         name + " -m " + switches + (obj.empty() ? "" : "-o" + obj + " ") + ">>.\\TRELK.OUT\n" +
         "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n" + "If ERRORLEVEL 1 Erase " +
         (obj.empty() ? std::string(".") : obj) + "\\" + name + ".OBJ >NUL:\n";
}

// The syntax-check step of dir+name.PRG.
std::string syntax_step(const std::string& dir, const std::string& name) {
  // A syntax check produces no object, so the step has neither the marker copy nor the erase line
  // of a compile step.
  return SPACER + "Echo --- Checking syntax of: " + dir + name + ".PRG ---\n" + "Clipper " + dir + name +
         " -m -s >>.\\TRELK.OUT\n";
}

// A project on the in-memory DOS whose command file is PROJ.TKL. Files are
// made at a fixed base time unless a later step is asked for.
struct Project : MemoryRun {
  // The stamp `steps` two-second steps after the base time.
  platform::FileStamp at(int steps) const {
    // The stamp comes from a separate clock, so it does not depend on how far the project's own
    // clock has moved, and equal step counts always give equal stamps.
    platform::MemoryPlatform clock;  // every clock starts at the same base time
    clock.tick(steps);
    return clock.now();
  }
  // Adding a path a second time replaces the file with its new stamp. The cases rely on this to
  // make a single file newer after the constructor has set everything up.
  void file(const std::string& path, int steps = 0, const std::string& contents = "") {
    os.add_file(path, contents, at(steps));
  }
  void command_file(const std::string& text) { os.add_file("PROJ.TKL", crlf(text), at(0)); }
  // Collects names only, so comparing two of these sets shows files that appeared or vanished, not
  // changed contents.
  FileSet files() const {
    FileSet names;
    for (const auto& [name, f] : os.files) names.insert(name);
    return names;
  }
};

// ---------------------------------------------------------------------------
// A typical Clipper program: found along the search order, compiled
// exactly where out of date, linked from a PLINK86 script.

const char* const CLIPPER_PROGRAM =
    "LINKER PLINK86 @$F$\n"
    "OBJDIR OBJ\n"
    "FPATH SRC;..\\COMMON\n"
    "FILE MAIN,UTIL\n"
    "{FILE REPORT\n"
    "INC DEFS,PRINT.CH\n"
    "}\n"
    "OBJECT ..\\LIB\\EXTRA\n"
    "LIBRARY MYLIB\n";

// Entries follow the order of the command file. MYLIB gets its full path from the LIB variable,
// and the objects get theirs from OBJDIR.
const char* const ISSUE_SCRIPT =
    "FILE OBJ\\MAIN.OBJ\n"
    "FILE OBJ\\UTIL.OBJ\n"
    "FILE OBJ\\REPORT.OBJ\n"
    "FILE ..\\LIB\\EXTRA.OBJ\n"
    "LIBRARY C:\\LIBS\\MYLIB.LIB\n";

// Sources at step 10, include files at step 5, objects as each case says.
struct IssueProject : Project {
  IssueProject() {
    command_file(CLIPPER_PROGRAM);
    os.set_env("LIB", "C:\\LIBS");
    file("MAIN.PRG", 10);
    file("SRC\\UTIL.PRG", 10);
    file("..\\COMMON\\REPORT.PRG", 10);
    file("DEFS.H", 5);
    file("PRINT.CH", 5);
    file("..\\LIB\\EXTRA.OBJ");
    file("C:\\LIBS\\MYLIB.LIB");
    os.add_directory("OBJ");  // the object directory is there, with or without objects
  }
  void objects(int steps) {
    for (const char* name : {"OBJ\\MAIN.OBJ", "OBJ\\UTIL.OBJ", "OBJ\\REPORT.OBJ"}) file(name, steps);
  }
};

const std::string MAIN_STEP = step("", "MAIN", "OBJ");
const std::string UTIL_STEP = step("SRC\\", "UTIL", "OBJ");
const std::string REPORT_STEP = step("..\\COMMON\\", "REPORT", "OBJ");

TEST(WholeRun, IssueProgramCompilesExactlyWhatIsOutOfDate) {
  struct Case {
    const char* label;
    std::function<void(IssueProject&)> setup;
    Names args;
    bool ran;
    std::string console;  // after the header
    std::string bat;      // without "Echo off", when ran
  };
  // Equal stamps count as up to date: objects at step 10 beside sources at step 10 compile
  // nothing, and one source at step 11 compiles that source alone. The flag /C ignores stamps, so
  // even objects at step 20 are built again.
  const std::vector<Case> cases = {
      {"no objects", [](IssueProject&) {}, {"proj"}, true, "",
       MAIN_STEP + UTIL_STEP + REPORT_STEP + trailer()},
      {"objects with the sources' stamps", [](IssueProject& p) { p.objects(10); }, {"proj"}, true,
       "Nothing needed compiling.\n", link_only_trailer()},
      {"one source a step newer than its object",
       [](IssueProject& p) {
         p.objects(10);
         p.file("SRC\\UTIL.PRG", 11);
       },
       {"proj"}, true, "", UTIL_STEP + trailer()},
      {"the second include file newer than the object",
       [](IssueProject& p) {
         // The INC line stands inside the braces with FILE REPORT, so a newer include file
         // concerns REPORT alone; MAIN and UTIL stay as they are.
         p.objects(10);
         p.file("PRINT.CH", 11);
       },
       {"proj"}, true, "", REPORT_STEP + trailer()},
      {"the first include file newer than the object",
       [](IssueProject& p) {
         p.objects(10);
         p.file("DEFS.H", 11);
       },
       {"proj"}, true, "", REPORT_STEP + trailer()},
      {"/C compiles up-to-date sources", [](IssueProject& p) { p.objects(20); }, {"proj", "/C"}, true, "",
       MAIN_STEP + UTIL_STEP + REPORT_STEP + trailer()},
      {"nothing out of date with /K-", [](IssueProject& p) { p.objects(10); }, {"proj", "/K-"}, false,
       "Nothing needed compiling.\n", ""},
      {"nothing out of date with /S", [](IssueProject& p) { p.objects(10); }, {"proj", "/S"}, false,
       "Nothing needed compiling.\n", ""},
      {"out of date with /K-",
       [](IssueProject& p) {
         // Without a link step the jump and its label are still written, because the jump depends
         // on a compile having taken place.
         p.objects(10);
         p.file("MAIN.PRG", 11);
       },
       {"proj", "/K-"}, true, "", MAIN_STEP + JUMP + END_LABEL + REPORT + ERRORS},
      {"out of date with /K- and /1-",
       [](IssueProject& p) {
         // Both flags sit in one text, "/K-1-". The second takes the redirection off the compile
         // command, and with no link either, nothing writes TRELK.OUT, so the report disappears
         // too.
         p.objects(10);
         p.file("MAIN.PRG", 11);
       },
       {"proj", "/K-1-"}, true, "",
       SPACER + "Echo --- Compiling: MAIN.PRG to OBJ\\MAIN.OBJ ---\nClipper MAIN -m -oOBJ \n" +
           "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\nIf ERRORLEVEL 1 Erase OBJ\\MAIN.OBJ >NUL:\n" +
           JUMP + END_LABEL + ERRORS},
      {"nothing out of date, /2-", [](IssueProject& p) { p.objects(10); }, {"proj", "/2-"}, true,
       "Nothing needed compiling.\n", link_step("PLINK86 @TRELKPER.LNK") + END_LABEL + ERRORS},
      {"/S checks the syntax of the out-of-date sources",
       [](IssueProject& p) {
         p.objects(10);
         p.file("MAIN.PRG", 11);
       },
       {"proj", "/S"}, true, "", syntax_step("", "MAIN") + END_LABEL + REPORT},
  };
  for (const Case& c : cases) {
    IssueProject p;
    c.setup(p);
    // Taken after setup has added its files, so any difference at the end was caused by the run.
    const FileSet before = p.files();
    p.run(c.args);
    EXPECT_EQ(p.os.console, HEADER + c.console) << c.label;
    EXPECT_EQ(p.ran, c.ran) << c.label;
    if (c.ran) {
      EXPECT_EQ(p.bat, MemoryRun::crlf("Echo off\n" + c.bat)) << c.label;
      // The link script is the same in each case that runs the batch file, even under /K- and /S,
      // where no link line uses it.
      EXPECT_EQ(p.lnk, MemoryRun::crlf(ISSUE_SCRIPT)) << c.label;
      EXPECT_EQ(p.os.commands_run, Names{"TRELKPER"}) << c.label;
    }
    // The run may leave nothing behind, and the hook used here writes no TRELK.OUT.
    EXPECT_EQ(p.files(), before) << c.label;
  }
}


// ---------------------------------------------------------------------------
// The passes over the flags: defaults, command line, FLAGS, command line again.

TEST(WholeRun, CommandLineFlagsWinOverTheFlagsCommand) {
  struct Case {
    const char* label;
    // Placed directly in front of "FILE MAIN", so it has to end with a line break unless it is
    // empty.
    std::string flags_line;  // the FLAGS line of the command file, or none
    Names args;
    bool object_current;
    bool ran;
    std::string console;
    std::string bat;
  };
  const std::string main_step = step("", "MAIN", "");
  // The command line is applied again after FLAGS, so it decides wherever both name a letter. With
  // "FLAGS /Q /V" and "/L-", "/V-", the V is cancelled, Q survives from the file and L- from the
  // command line, which gives "-l -q ". A D takes the rest of the FLAGS text with it, so in "/K-
  // /DTEST /S" the S has no effect and MAIN is compiled, not just checked. Among several
  // command-line texts the later one wins: "-c-" undoes "/C".
  const std::vector<Case> cases = {
      {"FLAGS /K cannot undo a command-line /K-", "FLAGS /K\n", {"proj", "/K-"}, true, false,
       "Nothing needed compiling.\n", ""},
      {"FLAGS /K- stands when the command line names no K", "FLAGS /K-\n", {"proj"}, true, false,
       "Nothing needed compiling.\n", ""},
      {"FLAGS /C compiles an up-to-date source", "FLAGS /C\n", {"proj"}, true, true, "", main_step + trailer()},
      {"command-line /C- wins over FLAGS /C", "FLAGS /C\n", {"proj", "/C-"}, true, true,
       "Nothing needed compiling.\n", link_only_trailer()},
      {"command-line /S wins over FLAGS /S-", "FLAGS /S-\n", {"proj", "/S"}, false, true, "",
       syntax_step("", "MAIN") + END_LABEL + REPORT},
      {"FLAGS text behind a D is ignored", "FLAGS /K- /DTEST /S\n", {"proj"}, false, true, "",
       main_step + JUMP + END_LABEL + REPORT + ERRORS},
      {"Clipper switches from both places", "FLAGS /Q /V\n", {"proj", "/L-", "/V-"}, false, true, "",
       step("", "MAIN", "", "-l -q ") + trailer()},
      {"FLAGS /2- drops the link redirection and the report", "FLAGS /2-\n", {"proj"}, true, true,
       "Nothing needed compiling.\n", link_step("PLINK86 @TRELKPER.LNK") + END_LABEL + ERRORS},
      {"command-line flag texts in a row", "", {"proj", "/C", "-c-", "/k-"}, true, false,
       "Nothing needed compiling.\n", ""},
  };
  for (const Case& c : cases) {
    Project p;
    p.command_file(c.flags_line + "FILE MAIN\n");
    p.file("MAIN.PRG", 1);
    // Step 1 equals the source's stamp and counts as current; step 0 is older and forces a
    // compile.
    p.file("MAIN.OBJ", c.object_current ? 1 : 0);
    p.run(c.args);
    EXPECT_EQ(p.os.console, HEADER + c.console) << c.label;
    EXPECT_EQ(p.ran, c.ran) << c.label;
    if (c.ran) { EXPECT_EQ(p.bat, MemoryRun::crlf("Echo off\n" + c.bat)) << c.label; }
    EXPECT_EQ(p.files(), (FileSet{"MAIN.OBJ", "MAIN.PRG", "PROJ.TKL"})) << c.label;
  }
}

TEST(WholeRun, FlagsCommandTurningOnTheListingBuildsNothing) {
  Project p;
  // MAIN has no object and would need compiling, so the missing batch run shows that /P from the
  // FLAGS line stops the build just as it does on the command line.
  p.command_file(
      "FLAGS /P\n"
      "FILE MAIN\n"
      "PROCEDURE Build\n"
      "FILE GHOST\n"
      "RETURN\n"
      "procedure Test\n");
  p.file("MAIN.PRG");
  p.run({"proj"});
  // The listing reads the preprocessed file, which ends where the build on
  // top of the file ends, at PROCEDURE Build: nothing is left to list.
  EXPECT_EQ(p.os.console, HEADER);
  EXPECT_FALSE(p.ran);
  EXPECT_EQ(p.files(), (FileSet{"MAIN.PRG", "PROJ.TKL"}));
}

// ---------------------------------------------------------------------------
// Line numbers: one run reports every faulty line with the number it has in
// the user's command file, across preprocessing, re-read blocks, replayed
// rules and long lines.

TEST(WholeRun, EveryFaultyLineIsReportedWithItsOwnNumber) {
  Project p;
  const std::string long_line = "VERBOSE " + std::string(292, 'X');  // read as 253 + 47 characters
  p.command_file(
      "OBJDIR OBJ\n"              // 1
      "/IFDEF NOPE\n"             // 2
      "FILE GHOST\n"              // 3
      "/ENDIF\n"                  // 4
      "EXT .ASM\n"                // 5
      "\n"                        // 6
      "DOS masm $F$;\n"           // 7
      "ENDEXT\n"                  // 8
      "{FILE A,B\n"               // 9
      "INC MISSING\n"             // 10
      "}\n"                       // 11
      "* comment\n"               // 12
      "FILE C.ASM\n"              // 13
      "FLAGS /C\n"                // 14
      "OBJDIR X\n"                // 15
      + long_line + "\n"          // 16 and 17
      "DOS oops\n"                // 18
      "FILE GONE\n");             // 19
  p.file("A.PRG");
  p.file("B.PRG");
  p.file("C.ASM");
  p.file("OBJ\\A.OBJ", 1);
  p.file("OBJ\\B.OBJ", 1);
  const FileSet before = p.files();
  p.run({"proj"});
  EXPECT_EQ(p.os.console, HEADER +
                              "PROJ.TKL(10): INC filename not found. MISSING.H\n"
                              "PROJ.TKL(10): INC filename not found. MISSING.H\n"
                              "PROJ.TKL(14): FLAGS command out of sequence.\n"
                              "PROJ.TKL(15): OBJDIR command already found.\n"
                              "PROJ.TKL(18): DOS command invalid in this location.\n"
                              "PROJ.TKL(19): File GONE.PRG not found.\n");
  EXPECT_FALSE(p.ran);
  EXPECT_EQ(p.files(), before);
}

// ---------------------------------------------------------------------------
// The link file in its two forms, from sources, a CLP group, OBJECT and the
// three library commands, with OUTPUT and LINKMAP written where the linker
// kind wants them.

TEST(WholeRun, LinkFileFormsFromEveryKindOfEntry) {
  struct Case {
    const char* label;
    std::string linker_line;
    // Empty where the case wants the output name derived from the first source.
    std::string output_line;  // stands after the build commands
    std::string link_line;
    std::string lnk;
  };
  const std::string libs = "C:\\LIBS\\";
  // The response file groups its fields: objects joined by "+", then the output name, the map name
  // and the libraries, also joined by "+". Without OUTPUT the first source, A, gives the name. The
  // scripts keep the order of the command file instead, so L1 stands before the first object.
  // PLINK86 gets the MAP line and turns ALLOCATE into SEARCH. BLINKER keeps ALLOCATE and receives
  // the "Blinker" line, which the other forms drop. The $<$ in the PLINK86 line leaves its link
  // command without redirection.
  const std::vector<Case> cases = {
      {"response file", "LINKER link /noi\n", "OUTPUT prog.exe\n", "LINK /NOI @TRELKPER.LNK >>.\\TRELK.OUT",
       "OBJ\\A.OBJ+\nOBJ\\APP.OBJ+\nC:\\X\\EXTRA.OBJ\nPROG.EXE\nProg.map\n" + libs + "L1.LIB+\n" + libs +
           "L2.LIB+\n" + libs + "L3.LIB\n"},
      {"response file named after the first source", "LINKER LINK @$F$\n", "",
       "LINK @TRELKPER.LNK >>.\\TRELK.OUT",
       "OBJ\\A.OBJ+\nOBJ\\APP.OBJ+\nC:\\X\\EXTRA.OBJ\nA\nProg.map\n" + libs + "L1.LIB+\n" + libs + "L2.LIB+\n" +
           libs + "L3.LIB\n"},
      {"PLINK86 script", "LINKER PLINK86$<$\n", "OUTPUT prog.exe\n", "PLINK86 @TRELKPER.LNK",
       "MAP = Prog.map /M\nLIBRARY " + libs + "L1.LIB\nFILE OBJ\\A.OBJ\nFILE OBJ\\APP.OBJ\nFILE C:\\X\\EXTRA.OBJ\n" +
           "SEARCH " + libs + "L2.LIB\nSEARCH " + libs + "L3.LIB\nVerbose\nOUTPUT PROG.EXE\n"},
      {"BLINKER script", "LINKER BLINKER\n", "OUTPUT prog.exe\n", "BLINKER @TRELKPER.LNK >>.\\TRELK.OUT",
       "LIBRARY " + libs + "L1.LIB\nFILE OBJ\\A.OBJ\nFILE OBJ\\APP.OBJ\nFILE C:\\X\\EXTRA.OBJ\n" + "SEARCH " + libs +
           "L2.LIB\nALLOCATE " + libs + "L3.LIB\nVerbose\nBlinker executable compress\nOUTPUT PROG.EXE\n"},
  };
  for (const Case& c : cases) {
    Project p;
    // B and C belong to the group and add no objects of their own; APP.OBJ stands for both. The
    // extensions given for EXTRA.ABC and L3.XYZ are replaced by .OBJ and .LIB.
    p.command_file(c.linker_line +
                   "LINKMAP Prog.map /M\n"
                   "OBJDIR OBJ\n"
                   "LIBRARY L1\n"
                   "FILE A\n"
                   "CLP APP\n"
                   "FILE B,C\n"
                   "ENDCLP\n"
                   "OBJECT C:\\X\\EXTRA.ABC\n"
                   "SEARCH L2\n"
                   "ALLOCATE L3.XYZ\n"
                   "Verbose\n"
                   "Blinker executable compress\n" +
                   c.output_line);
    p.os.set_env("LIB", "C:\\LIBS");
    for (const char* name : {"A.PRG", "B.PRG", "C.PRG", "C:\\X\\EXTRA.OBJ", "C:\\LIBS\\L1.LIB", "C:\\LIBS\\L2.LIB",
                             "C:\\LIBS\\L3.LIB"})
      p.file(name);
    // Both objects are newer than their sources, so nothing is compiled and the batch file holds
    // just the link trailer.
    p.file("OBJ\\A.OBJ", 1);
    p.file("OBJ\\APP.OBJ", 1);
    const FileSet before = p.files();
    p.run({"proj"});
    EXPECT_EQ(p.os.console, HEADER + "Nothing needed compiling.\n") << c.label;
    EXPECT_EQ(p.lnk, MemoryRun::crlf(c.lnk)) << c.label;
    EXPECT_EQ(p.bat, MemoryRun::crlf("Echo off\n" + link_only_trailer(c.link_line))) << c.label;
    EXPECT_EQ(p.files(), before) << c.label;
  }
}

TEST(WholeRun, ResponseFileOutputNameComesFromTheFirstSourceOrItsGroup) {
  struct Case {
    const char* label;
    std::string build;
    std::string lnk;
  };
  // A leading group gives its own name, APP, not that of its first member. An OBJECT entry is no
  // source, so with "OBJECT B" in front the name still comes from FILE A. The two empty lines
  // behind the name are the unused map and library fields.
  const std::vector<Case> cases = {
      {"group first", "CLP APP.PRG\nFILE B\nENDCLP\nFILE A\n", "APP.OBJ+\nA.OBJ\nAPP\n\n\n"},
      {"object first, then a source", "OBJECT B\nFILE A\n", "B.OBJ+\nA.OBJ\nA\n\n\n"},
  };
  for (const Case& c : cases) {
    Project p;
    p.command_file("LINKER LINK\n" + c.build);
    p.file("A.PRG");
    p.file("B.PRG");
    p.file("A.OBJ", 1);
    p.file("B.OBJ", 1);
    p.file("APP.OBJ", 1);
    p.run({"proj"});
    EXPECT_EQ(p.lnk, MemoryRun::crlf(c.lnk)) << c.label;
  }
}

// ---------------------------------------------------------------------------
// Both passes end the selected text at the same line: with no procedure
// named, the first PROCEDURE after top-level commands ends it, and none of
// that procedure's directives is carried out.

TEST(WholeRun, TopLevelBuildEndsAtTheFirstProcedureInBothPasses) {
  Project p;
  p.command_file("EXT .ASM\nDOS echo [$=X$]\nENDEXT\nFILE A.ASM\nPROCEDURE B\n/DEFINE X yes\nRETURN\n");
  p.file("A.ASM");
  EXPECT_EQ(p.run({"proj", "/K-"}), 0) << p.os.console;
  // X is undefined when the rule for A.ASM is expanded, so $=X$ leaves nothing between the
  // brackets. If either pass read on into PROCEDURE B, its /DEFINE could put "yes" there.
  EXPECT_NE(p.bat.find("echo []"), std::string::npos) << p.bat;
  EXPECT_EQ(p.bat.find("yes"), std::string::npos) << p.bat;
}

// "FILE .\A" in a CLP sequence is the member in the current directory: the
// same file as A, accepted, with nothing to copy.
TEST(WholeRun, ClpMemberNamedWithTheCurrentDirectory) {
  for (const char* member : {".\\A", ".\\.\\A"}) {
    Project p;
    p.command_file(std::string("CLP APP\nFILE ") + member + ",B\nENDCLP\n");
    p.file("A.PRG", 5);
    p.file("B.PRG", 5);
    EXPECT_EQ(p.run({"proj", "/K-"}), 0) << member << "\n" << p.os.console;
    EXPECT_EQ(p.os.console, HEADER) << member;
    // The search text begins with a line break, so it finds a plain Copy line but not the "If
    // ERRORLEVEL 1 Copy" of the compile step.
    EXPECT_EQ(p.bat.find("\nCopy "), std::string::npos) << member << "\n" << p.bat;
    EXPECT_NE(p.bat.find("Clipper @APP"), std::string::npos) << member << "\n" << p.bat;
    // Clean-up deletes the sources a run copied. Had A been taken for a copy, the user's own file
    // would be gone now.
    EXPECT_TRUE(p.os.exists("A.PRG")) << member;
  }
}

// ---------------------------------------------------------------------------
// What a run leaves: every temporary goes in every outcome, the copies and CLP
// files the run made go with them, and TRELK.OUT is this run's.

// A run whose batch file "runs": it writes TRELK.OUT and carries out its plain
// Copy lines, as the command interpreter would.
struct BatchRunningProject : Project {
  BatchRunningProject() {
    // The hook holds a pointer to this object, so the project has to stay where it was built; a
    // copy would still write its results into the original.
    os.on_run = [this](platform::MemoryPlatform& p) {
      ran = true;
      bat = p.file("TRELKPER.BAT")->contents;
      lnk = p.file("TRELKPER.LNK")->contents;
      // The hook is called even when the interpreter cannot start, after ran is set. That is why
      // the case with -1 expects ran to be true although no Copy line is carried out.
      if (p.interpreter_result == -1) return;  // no interpreter: nothing of the batch runs
      std::size_t at = 0;
      while ((at = bat.find("\nCopy ", at)) != std::string::npos) {
        // The offset 6 skips the line break and "Copy ". In "Copy C:\SRC\B.PRG .\B.PRG >NUL:" the
        // first blank after that ends the source name and the next one ends the target.
        const std::size_t from = at + 6, blank = bat.find(' ', from), to_end = bat.find(' ', blank + 1);
        p.add_file(bat.substr(blank + 1, to_end - blank - 1), p.file(bat.substr(from, blank - from))->contents);
        // Searching goes on from the blank behind the target, which lies ahead of the next line
        // break, so a Copy line that follows directly is not missed.
        at = to_end;
      }
      p.add_file("TRELK.OUT", "new");
    };
  }
};

TEST(WholeRun, EveryOutcomeLeavesOnlyWhatTheUserOwns) {
  struct Case {
    const char* label;
    std::string command_file;
    Names args;
    int interpreter_result;
    bool ran;
    int status;
    std::string console;
    FileSet kept;  // left beside the project's own files
  };
  // A group with a member outside the current directory, out of date.
  const std::string group = "CLP APP\nFILE A,C:\\SRC\\B\nENDCLP\n";
  const std::vector<Case> cases = {
      {"group compiled, batch run", group, {"proj"}, 0, true, 0, "", {"TRELK.OUT"}},
      {"group compiled, then a faulty line", group + "OBJDIR OBJ\n", {"proj"}, 0, false, 1,
       "PROJ.TKL(4): OBJDIR command out of sequence.\n", {}},
      {"group compiled, temporaries kept", group, {"proj", "/!Z"}, 0, true, 0, "",
       {"TRELK.OUT", "TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$"}},
      {"group compiled, no interpreter", group, {"proj"}, -1, true, 1,
       "[TRELK] Internal error: Unable to load COMMAND.COM\n", {}},
      {"group up to date", "CLP APP\nFILE A\nENDCLP\n", {"proj"}, 0, true, 0, "Nothing needed compiling.\n",
       {"TRELK.OUT"}},
      {"group left open", "FILE A\nCLP APP\nFILE A\n", {"proj", "/C"}, 0, true, 0, "", {"TRELK.OUT"}},
      {"errors before interpretation do not stop the build", "/ENDIF\n" + group, {"proj", "/D=x"}, 0, true, 1,
       "[TRELK] /D identifiers must not start with =.\n"
       "PROJ.TKL(1): /ENDIF command found with no matching IFxxx command.\n",
       {"TRELK.OUT"}},
      {"procedure missing", group, {"proj", "build"}, 0, false, 1, "[TRELK] PROCEDURE BUILD not found.\n", {}},
      {"procedures listed", group, {"proj", "/P"}, 0, false, 0,
       "\n--- Procedures found in PROJ.TKL ---\nCommand file  PROJ.TKL\n", {}},
      {"no sources", "OBJDIR OBJ\n", {"proj"}, 0, false, 1,
       "[TRELK] No source files listed in the command file.\n", {}},
  };
  for (const Case& c : cases) {
    BatchRunningProject p;
    p.command_file(c.command_file);
    p.file("A.PRG", 2);
    p.file("C:\\SRC\\B.PRG", 2, "b source");
    p.file("APP.OBJ", c.label == std::string("group up to date") ? 3 : 1);
    const FileSet own = p.files();
    p.file("TRELK.OUT", 0, "old");
    p.os.interpreter_result = c.interpreter_result;
    EXPECT_EQ(p.run(c.args), c.status) << c.label;
    EXPECT_EQ(p.os.console, HEADER + c.console) << c.label;
    EXPECT_EQ(p.ran, c.ran) << c.label;
    FileSet expected = own;
    expected.insert(c.kept.begin(), c.kept.end());
    EXPECT_EQ(p.files(), expected) << c.label;
    if (p.os.exists("TRELK.OUT")) { EXPECT_EQ(p.os.file("TRELK.OUT")->contents, "new") << c.label; }
  }
}

// ---------------------------------------------------------------------------
// Planning cost: a large up-to-date program stamps each file once.

TEST(WholeRun, TwentyThousandUpToDateSourcesStampEachFileOnce) {
  // Blocks of 35 give 571 full ones and a last one with 15 sources, so the inner loop needs its
  // second bound.
  constexpr int SOURCES = 20000, PER_BLOCK = 35;
  Project p;
  std::string text = "OBJDIR OBJ\nFPATH SRC\nIPATH INC\n";
  std::string script;
  char name[16];
  for (int first = 0, block = 0; first < SOURCES; first += PER_BLOCK, ++block) {
    text += "{FILE ";
    for (int i = first; i < first + PER_BLOCK && i < SOURCES; ++i) {
      std::snprintf(name, sizeof name, "S%05d", i);
      text += (i == first ? "" : ",") + std::string(name);
      // Sources are at step 1, include files at step 2 and objects at step 3. Each object is newer
      // than all it depends on, so nothing is compiled.
      p.file(std::string("SRC\\") + name + ".PRG", 1);
      p.file(std::string("OBJ\\") + name + ".OBJ", 3);
      script += std::string("FILE OBJ\\") + name + ".OBJ\n";
    }
    std::snprintf(name, sizeof name, "I%04d", block);
    // The three names cover an include file without an extension, found as .H, one with .CH, and
    // COMMON, which all 572 blocks share. If stamps were not remembered, COMMON alone would be
    // looked up again for each block.
    text += "\nINC " + std::string(name) + "A," + name + "B.CH,COMMON\n}\n";
    p.file(std::string("INC\\") + name + "A.H", 2);
    p.file(std::string("INC\\") + name + "B.CH", 2);
  }
  p.file("INC\\COMMON.H", 2);
  p.command_file(text);

  p.run({"proj"});
  EXPECT_EQ(p.os.console, HEADER + "Nothing needed compiling.\n");
  EXPECT_EQ(p.bat, MemoryRun::crlf("Echo off\n" + link_only_trailer()));
  EXPECT_EQ(p.lnk, MemoryRun::crlf(script));
  // Every source is looked for here and in SRC, every object once, every
  // include file here and in INC: no path twice.
  std::string stamped_twice;
  for (const auto& [path, count] : p.os.stamp_lookups)
    if (count > 1) stamped_twice += path + " ";
  // The paths are gathered into one string, so a failure prints the files concerned instead of a
  // bare count.
  EXPECT_EQ(stamped_twice, "");
  // These two checks guard against an empty lookup table, which would satisfy the test above.
  // S19999 is the last source, so they also show that planning reached the end.
  EXPECT_EQ(p.os.stamp_lookups.count("SRC\\S19999.PRG"), 1u);
  EXPECT_EQ(p.os.stamp_lookups.count("INC\\COMMON.H"), 1u);
}

TEST(WholeRun, GroupReadThreeTimesStampsEachFileOnce) {
  BatchRunningProject p;
  // B and C exist only in C:\SRC, so they have to be copied next to A before the compile, and the
  // batch file is expected to begin with those two Copy lines. The OBJALT line sends the group's
  // object to OBJ2.
  p.command_file(
      "OBJALT OBJ2 C:\\SRC\n"
      "FPATH C:\\SRC\n"
      "CLP APP\n"
      "{FILE A,B,C\n"
      "INC DEFS\n"
      "}\n"
      "ENDCLP\n");
  p.file("A.PRG", 2);
  p.file("C:\\SRC\\B.PRG", 2, "b");
  p.file("C:\\SRC\\C.PRG", 2, "c");
  p.file("DEFS.H", 1);
  // The object is older than the members, so the group is really compiled and its file list is
  // needed again for the copies and the CLP file.
  p.file("OBJ2\\APP.OBJ", 1);
  const FileSet before = p.files();
  p.run({"proj"});
  EXPECT_EQ(p.os.console, HEADER);
  EXPECT_EQ(p.bat, MemoryRun::crlf("Echo off\n"
                                   "Copy C:\\SRC\\B.PRG .\\B.PRG >NUL:\n"
                                   "Copy C:\\SRC\\C.PRG .\\C.PRG >NUL:\n" +
                                   SPACER +
                                   "Echo --- Compiling: .\\APP.CLP (.PRG) to OBJ2\\APP.OBJ ---\n"
                                   "Clipper @APP -oOBJ2 >>.\\TRELK.OUT\n"
                                   "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
                                   "If ERRORLEVEL 1 Erase OBJ2\\APP.OBJ >NUL:\n" +
                                   trailer()));
  EXPECT_EQ(p.lnk, MemoryRun::crlf("FILE OBJ2\\APP.OBJ\n"));
  FileSet left = before;
  // TRELK.OUT is the one addition, written by the hook. The copies of B.PRG and C.PRG and the
  // APP.CLP file have to be gone again.
  left.insert("TRELK.OUT");
  EXPECT_EQ(p.files(), left);
  for (const auto& [path, count] : p.os.stamp_lookups)
    if (path != "TRELKPER.CLP" && path != "TRELK.OUT") { EXPECT_EQ(count, 1) << path; }
}

}  // namespace
