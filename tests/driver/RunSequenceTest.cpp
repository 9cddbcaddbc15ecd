#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/ExpectedBatch.h"
#include "tests/support/MemoryRun.h"
#include "trelk/driver/RunSequence.h"
#include "trelk/core/RunState.h"
#include "trelk/help/HelpScreens.h"

namespace {

using trelk_test::MemoryRun;
using Names = std::vector<std::string>;

// HEADER is built from this string, and namespace-scope objects in one file are initialised in the
// order they are defined, so this definition has to stay above it.
const std::string BANNER =
    "TRELK  v4.1,  04/26/90  the TRELK developers.  A unified MAKE utility.  Help: /?ACEFMV\n";
// Printed by every run that gets past the help requests.
const std::string HEADER = "\n\n" + BANNER + "\n";
// Listed in the order a run creates them, which BuildCreatesRunsAndRemovesTheTemporaries compares.
// Removal follows a different order, so this list cannot be used to check os.removed.
const Names TEMPORARIES = {"TRELKPER.BAT", "TKDUMM.TK$", "TRELKPER.LNK", "TRELKPER.TK$"};

// The trailer after compiled sources with the default flags and linker.
const std::string TRAILER = trelk_test::trailer();

// The built-in compile step of MAIN.PRG in the current directory.
const std::string MAIN_STEP =
    "Echo \b\n"
    "Echo --- Compiling: MAIN.PRG to .\\MAIN.OBJ ---\n"
    "Clipper MAIN -m >>.\\TRELK.OUT\n"
    "If ERRORLEVEL 1 Copy .\\TKDUMM.TK$ .\\TKDUMMY.TK$ >NUL:\n"
    "If ERRORLEVEL 1 Erase .\\MAIN.OBJ >NUL:\n";

// A run whose PROJ.TKL names MAIN.PRG; the object is older than the source
// unless up_to_date.
struct ProjectRun : MemoryRun {
  // The position of the single tick decides which file is newer. By default MAIN.OBJ is added, the
  // clock ticks, and MAIN.PRG follows one step later, so MAIN needs compiling. With up_to_date the
  // source goes in before the tick and the object after it. Moving the MAIN.OBJ line or a tick
  // would change what nearly all tests built on this struct expect.
  explicit ProjectRun(const std::string& command_file = "FILE MAIN\n", bool up_to_date = false) {
    if (up_to_date) os.add_file("MAIN.PRG", "");
    if (up_to_date) os.tick();
    os.add_file("MAIN.OBJ", "");
    if (!up_to_date) os.tick();
    if (!up_to_date) os.add_file("MAIN.PRG", "");
    os.add_file("PROJ.TKL", crlf(command_file));
  }
};

// The command file is left out on purpose: the "not found" message repeats the name that was
// tried, so name handling can be checked without a build.
TEST(RunSequence, CommandFileNameFromTheFirstArgument) {
  struct Case {
    Names args;
    std::string opened;
  };
  // The default extension depends on a dot in the last path component. "sub.d\\proj" still gets
  // .TKL although its directory has a dot, while "proj." already ends in a dot and stays as it is.
  // A first argument that starts with a flag sign leaves the default .\TRELK.TKL in force, even if
  // a plain word follows it.
  const std::vector<Case> cases = {
      {{"proj"}, "PROJ.TKL"},
      {{"proj.mak"}, "PROJ.MAK"},
      {{"proj."}, "PROJ."},
      {{"c:\\work\\proj"}, "C:\\WORK\\PROJ.TKL"},
      {{"sub.d\\proj", "build", "/C"}, "SUB.D\\PROJ.TKL"},
      {{"/K-"}, ".\\TRELK.TKL"},
      {{"-C", "proj"}, ".\\TRELK.TKL"},
  };
  for (const Case& c : cases) {
    MemoryRun run;
    EXPECT_EQ(run.run(c.args), 1);
    EXPECT_EQ(run.os.console, HEADER + "[TRELK] Command file " + c.opened + " not found.\n") << c.args[0];
    EXPECT_TRUE(run.os.created.empty());
    EXPECT_TRUE(run.os.removed.empty());
  }
}

// A first argument that is plainly a host absolute path names the command
// file; every other text beginning with "/" stays a flag text.
TEST(RunSequence, HostAbsolutePathNamesTheCommandFile) {
  struct Case {
    Names args;
    std::string opened;
  };
  // A path is recognised when it begins with a listed host directory and goes on below it. With
  // "/home" listed, "/home/me/app" is a file name and gets .TKL. "/nohost/me/app", the bare
  // "/home" and the doubled slash of "//home/me/app" are read as flag texts, so the default name
  // is tried. The last case shows that the rule applies to the first argument.
  const std::vector<Case> cases = {
      {{"/home/me/app.tkl"}, "/HOME/ME/APP.TKL"},
      {{"/home/me/app"}, "/HOME/ME/APP.TKL"},
      {{"/home/me/app.mak", "build", "/C"}, "/HOME/ME/APP.MAK"},
      {{"/nohost/me/app"}, ".\\TRELK.TKL"},
      {{"/home"}, ".\\TRELK.TKL"},
      {{"//home/me/app"}, ".\\TRELK.TKL"},
      {{"/C", "/home/me/app"}, ".\\TRELK.TKL"},
  };
  for (const Case& c : cases) {
    MemoryRun run;
    run.os.host_directories = {"/home"};
    EXPECT_EQ(run.run(c.args), 1);
    EXPECT_EQ(run.os.console, HEADER + "[TRELK] Command file " + c.opened + " not found.\n") << c.args[0];
  }
  // The second half proves that such a path can really be opened. The file is stored in lower
  // case, although the messages above show names in upper case, and the argument "build" has to
  // select PROCEDURE BUILD.
  MemoryRun run;
  run.os.host_directories = {"/home"};
  run.os.add_file("/home/me/app.tkl", MemoryRun::crlf("PROCEDURE BUILD\nFILE MAIN\nRETURN\n"));
  run.os.add_file("MAIN.PRG", "");
  EXPECT_EQ(run.run({"/home/me/app.tkl", "build"}), 0) << run.os.console;
  EXPECT_TRUE(run.ran);
}

// Only the exact words --help and --version have their GNU meaning; any
// other text is read as DOS flag letters, as before.
TEST(RunSequence, GnuWordsAreExact) {
  MemoryRun version;
  EXPECT_EQ(version.run({"--version"}), 0);
  // The version is one line without the banner, and the empty read list shows that no command file
  // was opened for it.
  EXPECT_EQ(version.os.console, std::string("trelk ") + TRELK_VERSION + "\n");
  EXPECT_TRUE(version.os.read.empty());
  MemoryRun help;
  // The word also works behind a command file name, and it is answered before PROJ.TKL is looked
  // for; otherwise the missing file would give status 1.
  EXPECT_EQ(help.run({"proj", "--help"}), 0);
  // The expected page is printed by show_usage on a second platform, so a change to the help text
  // needs no change here. The two leading line breaks come from the run itself.
  platform::MemoryPlatform usage;
  trelk::show_usage(usage);
  EXPECT_EQ(help.os.console, "\n\n" + usage.console);
  EXPECT_TRUE(help.os.read.empty());
  // Each near miss begins with a dash and is therefore a flag text, which leaves the default
  // command file, and that does not exist here.
  for (const char* word : {"--hel", "--HELP", "--version=1", "-version"}) {
    MemoryRun other;
    EXPECT_EQ(other.run({word}), 1) << word;
    EXPECT_EQ(other.os.console, HEADER + "[TRELK] Command file .\\TRELK.TKL not found.\n") << word;
  }
}

// "trelk /K- build": the default command file, the procedure BUILD, and the
// word never read as flag letters (its L and D would turn on line numbers
// and define an identifier).
TEST(RunSequence, WordAfterALeadingFlagNamesTheProcedure) {
  MemoryRun run;
  // No X.PRG is added, so choosing the procedure OTHER by mistake would not pass as a successful
  // build.
  run.os.add_file("TRELK.TKL", MemoryRun::crlf("PROCEDURE OTHER\nFILE X\nRETURN\n"
                                                "PROCEDURE BUILD\nFILE MAIN\nRETURN\n"));
  run.os.add_file("MAIN.PRG", "");
  EXPECT_EQ(run.run({"/L-", "build"}), 0);
  EXPECT_TRUE(run.ran);
  // The flag /L- is what puts -l into the compile command. If "build" were read as flag letters,
  // its L would turn line numbers on again and -l would be missing.
  EXPECT_NE(run.bat.find("Clipper MAIN -m -l >>.\\TRELK.OUT\r\n"), std::string::npos) << run.bat;

  MemoryRun missing;
  missing.os.add_file("TRELK.TKL", MemoryRun::crlf("PROCEDURE OTHER\nFILE X\nRETURN\n"));
  EXPECT_EQ(missing.run({"/C", "build"}), 1);
  EXPECT_EQ(missing.os.console, HEADER + "[TRELK] PROCEDURE BUILD not found.\n");
}

TEST(RunSequence, MissingCommandFileLeavesTheDirectoryUntouched) {
  MemoryRun run;
  // Both files carry names that a run which goes ahead removes, as other tests here show. They
  // make the check on os.removed meaningful: the missing command file has to be noticed before any
  // old work file is touched.
  run.os.add_file("TRELK.OUT", "old");
  run.os.add_file("TRELKPER.CLP", "old");
  EXPECT_EQ(run.run({"proj", "/!Z"}), 1);
  EXPECT_EQ(run.os.console, HEADER + "[TRELK] Command file PROJ.TKL not found.\n");
  EXPECT_TRUE(run.os.created.empty());
  EXPECT_TRUE(run.os.removed.empty());
  EXPECT_EQ(run.os.files.size(), 2u);
  EXPECT_TRUE(run.os.commands_run.empty());
}

// A command file named like one of the files a run makes and removes would
// be removed by the run: it is refused before anything is read or made. The
// name is compared as TRELK opens it, with the default extension applied.
TEST(RunSequence, CommandFileNamedLikeARunsOwnFileIsRefused) {
  struct Case {
    std::string argument;
    std::string stored;  // where the command file stands
    std::string shown;   // the name in the message
  };
  // The comparison ignores case and directory, so "sub\\trelk.out" is refused too. A trailing dot
  // does not make a different file: "TRELK.OUT." matches TRELK.OUT, but the message keeps the dot
  // as it was typed.
  const std::vector<Case> cases = {
      {"TRELKPER.BAT", "TRELKPER.BAT", "TRELKPER.BAT"}, {"trelkper.lnk", "TRELKPER.LNK", "TRELKPER.LNK"},
      {"TrelkPer.Tk$", "TRELKPER.TK$", "TRELKPER.TK$"}, {"trelkper.clp", "TRELKPER.CLP", "TRELKPER.CLP"},
      {"tkdumm.tk$", "TKDUMM.TK$", "TKDUMM.TK$"},       {"TKDUMMY.TK$", "TKDUMMY.TK$", "TKDUMMY.TK$"},
      {"trelk.out", "TRELK.OUT", "TRELK.OUT"},          {"TRELK.OUT.", "TRELK.OUT", "TRELK.OUT."},
      {"sub\\trelk.out", "SUB\\TRELK.OUT", "SUB\\TRELK.OUT"},
  };
  for (const Case& c : cases) {
    MemoryRun run;
    run.os.add_file(c.stored, MemoryRun::crlf("FILE MAIN\n"));
    run.os.add_file("MAIN.PRG", "");
    EXPECT_EQ(run.run({c.argument}), 1) << c.argument;
    EXPECT_EQ(run.os.console, HEADER + "[TRELK] Command file " + c.shown +
                                  " has the name of a file TRELK makes and removes; nothing was done.\n")
        << c.argument;
    EXPECT_TRUE(run.os.created.empty()) << c.argument;
    EXPECT_TRUE(run.os.removed.empty()) << c.argument;
    EXPECT_TRUE(run.os.commands_run.empty()) << c.argument;
    // This has to be an ASSERT because the next line dereferences the result of file() for the
    // same name.
    ASSERT_TRUE(run.os.exists(c.stored)) << c.argument;
    EXPECT_EQ(run.os.file(c.stored)->contents, MemoryRun::crlf("FILE MAIN\n")) << c.argument;
  }
  // "trelkper" is TRELKPER.TKL, which no run makes: it builds.
  MemoryRun run;
  // The extension is applied before the comparison, so "trelkper" becomes TRELKPER.TKL and matches
  // none of the reserved names. Comparing the bare word would refuse a valid project.
  run.os.add_file("TRELKPER.TKL", MemoryRun::crlf("FILE MAIN\n"));
  run.os.add_file("MAIN.PRG", "");
  EXPECT_EQ(run.run({"trelkper"}), 0) << run.os.console;
  EXPECT_TRUE(run.ran);
  EXPECT_TRUE(run.os.exists("TRELKPER.TKL"));
}

TEST(RunSequence, BuildCreatesRunsAndRemovesTheTemporaries) {
  ProjectRun run;
  run.os.add_file("TRELK.OUT", "from an earlier run");
  bool old_output_gone = false;
  run.os.on_run = [&](platform::MemoryPlatform& p) {
    run.ran = true;
    run.bat = p.file("TRELKPER.BAT")->contents;
    old_output_gone = !p.exists("TRELK.OUT");
    p.add_file("TRELK.OUT", "this run");
  };
  EXPECT_EQ(run.run({"PROJ"}), 0);
  ASSERT_TRUE(run.ran) << run.os.console;
  EXPECT_TRUE(old_output_gone);
  EXPECT_EQ(run.os.commands_run, Names{"TRELKPER"});
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + MAIN_STEP + TRAILER));
  EXPECT_EQ(run.os.console, HEADER);
  EXPECT_EQ(Names(run.os.created.begin(), run.os.created.begin() + 4), TEMPORARIES);
  EXPECT_EQ(run.os.removed, (Names{"TRELK.OUT", "TKDUMMY.TK$", "TRELKPER.BAT", "TRELKPER.LNK", "TKDUMM.TK$", "TRELKPER.TK$",
                                   "TRELK.JNL", "TRELK.JNS"}));
  EXPECT_EQ(run.os.file("TRELK.OUT")->contents, "this run");
  EXPECT_FALSE(run.os.exists("TKDUMM.TK$"));
}

TEST(RunSequence, MarkerSourceHoldsOneLine) {
  ProjectRun run;
  std::string marker;
  // The marker source is read inside the hook because clean-up has deleted it by the time run()
  // returns. The compile steps copy this file to TKDUMMY.TK$ when Clipper reports an error.
  run.os.on_run = [&](platform::MemoryPlatform& p) { marker = p.file("TKDUMM.TK$")->contents; };
  run.run({"PROJ"});
  EXPECT_EQ(marker, "dummy file\r\n");
}

TEST(RunSequence, KeepFlagLeavesBatchLinkAndPreprocessedFiles) {
  for (const char* keep : {"/!Z", "/!z", "/!-Z"}) {
    ProjectRun run;
    run.os.add_file("TRELKPER.CLP", "left by an earlier run");
    EXPECT_EQ(run.run({"PROJ", keep}), 0);
    EXPECT_EQ(run.os.removed, (Names{"TKDUMMY.TK$", "TRELKPER.CLP", "TKDUMM.TK$", "TRELK.JNL", "TRELK.JNS"})) << keep;
    EXPECT_TRUE(run.os.exists("TRELKPER.BAT"));
    EXPECT_TRUE(run.os.exists("TRELKPER.LNK"));
    EXPECT_TRUE(run.os.exists("TRELKPER.TK$"));
    EXPECT_EQ(run.os.file("TRELKPER.BAT")->contents, run.bat);
  }
}

TEST(RunSequence, LeftoverClpWorkFileRemovedInCleanUpOrder) {
  ProjectRun run;
  run.os.add_file("TRELKPER.CLP", "left by an earlier run");
  run.run({"PROJ"});
  EXPECT_EQ(run.os.removed,
            (Names{"TKDUMMY.TK$", "TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.CLP", "TKDUMM.TK$", "TRELKPER.TK$",
                   "TRELK.JNL", "TRELK.JNS"}));
}

TEST(RunSequence, InterpreterThatCannotStart) {
  ProjectRun run;
  run.os.interpreter_result = -1;
  EXPECT_EQ(run.run({"PROJ"}), 1);
  EXPECT_EQ(run.os.console, HEADER + "[TRELK] Internal error: Unable to load COMMAND.COM\n");
  EXPECT_EQ(run.os.removed, (Names{"TKDUMMY.TK$", "TRELKPER.BAT", "TRELKPER.LNK", "TKDUMM.TK$", "TRELKPER.TK$", "TRELK.JNL",
                                   "TRELK.JNS"}));
}

// What the batch file showed of a failed build becomes exit status 2: the
// error marker appearing (one left from an earlier run is removed before the
// batch file runs, and tells nothing), or a failed link (the
// interpreter's exit code; with a COMSPEC interpreter also a program file
// that was there and was not written again, and with cmd.exe, which answers 0
// whatever ran, no program file at all).
TEST(RunSequence, FailedBuildShowsInTheExitStatus) {
  struct Case {
    const char* label;
    Names args;
    bool builtin;             // the built-in interpreter ran the batch file
    int exit_code;            // what the interpreter answered
    bool raise_marker;        // the batch file created TKDUMMY.TK$ (and erased it)
    bool leftover_marker;     // TKDUMMY.TK$ was there before the run
    bool program_before;      // MAIN.EXE was there before the run
    bool program_written;     // the batch file wrote MAIN.EXE
    int status;
    std::string said = "";    // what TRELK said after the banner
    bool nt = false;          // the COMSPEC interpreter is of cmd.exe's kind
  };
  const std::vector<Case> cases = {
      {"built", {"PROJ"}, true, 0, false, false, true, true, 0},
      {"compile failed", {"PROJ"}, true, 0, true, false, false, false, 2},
      {"compile failed, nothing linked", {"PROJ", "/K-"}, true, 0, true, false, false, false, 2},
      {"syntax errors", {"PROJ", "/S"}, true, 0, true, false, false, false, 2},
      {"marker left by an earlier run: removed first", {"PROJ"}, true, 0, false, true, true, true, 0},
      {"link failed", {"PROJ"}, true, 3, false, false, false, false, 2, "[TRELK] The link failed (exit status 3).\n"},
      {"exit code without a link step", {"PROJ", "/K-"}, true, 1, false, false, false, false, 0},
      {"comspec: built", {"PROJ"}, false, 0, false, false, true, true, 0},
      {"comspec: first link", {"PROJ"}, false, 0, false, false, false, true, 0},
      {"comspec: first link failed", {"PROJ"}, false, 0, false, false, false, false, 2,
       "[TRELK] The link failed: MAIN.EXE was not made.\n"},
      {"comspec: compile failed", {"PROJ"}, false, 0, true, false, false, false, 2},
      {"comspec: link failed, exit code", {"PROJ"}, false, 1, false, false, false, false, 2,
       "[TRELK] The link failed (exit status 1).\n"},
      {"comspec: stale program left", {"PROJ"}, false, 0, false, false, true, false, 2,
       "[TRELK] The link failed: MAIN.EXE was not written again.\n"},
      {"comspec: stale program, nothing linked", {"PROJ", "/K-"}, false, 0, false, false, true, false, 0},
      {"cmd.exe: first link", {"PROJ"}, false, 0, false, false, false, true, 0, "", true},
      {"cmd.exe: first link failed", {"PROJ"}, false, 0, false, false, false, false, 2,
       "[TRELK] The link failed: MAIN.EXE was not made.\n", true},
  };
  for (const Case& c : cases) {
    ProjectRun run;
    run.os.builtin_interpreter = c.builtin;
    run.os.nt_interpreter = c.nt;
    run.os.interpreter_result = c.exit_code;
    if (c.leftover_marker) run.os.add_file("TKDUMMY.TK$", "dummy file\r\n");
    if (c.program_before) run.os.add_file("MAIN.EXE", "old");
    run.os.tick();
    run.os.on_run = [&](platform::MemoryPlatform& p) {
      if (c.raise_marker) p.create("TKDUMMY.TK$");
      if (c.raise_marker) p.remove("TKDUMMY.TK$");
      if (c.program_written) p.create("MAIN.EXE")->write("new");
    };
    EXPECT_EQ(run.run(c.args), c.status) << c.label;
    EXPECT_EQ(run.os.console, HEADER + c.said) << c.label;
  }
}

// Which program file a COMSPEC interpreter's link must have made, by what
// the link file names: a response file's output field; a script's OUTPUT
// line, else its first FILE entry (an OUTPUT read before the linker is known
// never reaches the script); .EXE, .COM or the name as it stands. A name the
// interpreter may see elsewhere (a drive TRELK cannot resolve; the root,
// under an interpreter of COMMAND.COM's kind) is not judged.
TEST(RunSequence, ComspecLinkIsJudgedByTheProgramTheLinkFileNames) {
  struct Case {
    const char* label;
    std::string command_file;
    Names written;  // what the link wrote
    int status;
    std::string said = "";
    bool nt = false;
  };
  const std::string script = "LINKER PLINK86 @$F$\n";
  const std::vector<Case> cases = {
      {"script, first FILE entry", "FILE MAIN\n", {"MAIN.EXE"}, 0},
      {"script, a tiny program", "FILE MAIN\n", {"MAIN.COM"}, 0},
      {"script, nothing made", "FILE MAIN\n", {}, 2, "[TRELK] The link failed: MAIN.EXE was not made.\n"},
      {"script, an object first", "OBJECT PART\nFILE MAIN\n", {"PART.EXE"}, 0},
      {"script, an object first, nothing made", "OBJECT PART\nFILE MAIN\n", {}, 2,
       "[TRELK] The link failed: PART.EXE was not made.\n"},
      {"script, beside the object", "OBJDIR OBJ\nFILE MAIN\n", {"OBJ\\MAIN.EXE"}, 0},
      {"script, here for an object elsewhere", "OBJDIR OBJ\nFILE MAIN\n", {"MAIN.EXE"}, 0},
      {"script, OUTPUT", script + "OUTPUT APP\nFILE MAIN\n", {"APP.EXE"}, 0},
      {"script, OUTPUT not made", script + "OUTPUT APP\nFILE MAIN\n", {"MAIN.EXE"}, 2,
       "[TRELK] The link failed: APP.EXE was not made.\n"},
      {"script, OUTPUT with an extension", script + "OUTPUT APP.OVL\nFILE MAIN\n", {"APP.OVL"}, 0},
      {"OUTPUT before the linker is known", "OUTPUT APP\nFILE MAIN\n", {"MAIN.EXE"}, 0},
      {"response file", "LINKER LINK\nOUTPUT APP\nFILE MAIN\n", {"APP.EXE"}, 0},
      {"response file, nothing made", "LINKER LINK\nFILE MAIN\n", {}, 2,
       "[TRELK] The link failed: MAIN.EXE was not made.\n"},
      {"unresolved drive", "FILE MAIN\nOUTPUT X:\\BIN\\APP\n", {}, 0},
      {"rooted, COMMAND.COM's kind", "FILE MAIN\nOUTPUT \\BIN\\APP\n", {}, 0},
      {"rooted, cmd.exe's kind", "FILE MAIN\nOUTPUT \\BIN\\APP\n", {}, 2,
       "[TRELK] The link failed: \\BIN\\APP.EXE was not made.\n", true},
  };
  for (const Case& c : cases) {
    ProjectRun run(c.command_file);
    run.os.add_file("PART.OBJ", "");
    run.os.add_directory("OBJ");
    run.os.builtin_interpreter = false;
    run.os.nt_interpreter = c.nt;
    run.os.interpreter_result = 0;
    run.os.on_run = [&](platform::MemoryPlatform& p) {
      for (const std::string& name : c.written) p.create(name)->write("linked");
    };
    EXPECT_EQ(run.run({"PROJ"}), c.status) << c.label;
    EXPECT_EQ(run.os.console, HEADER + c.said) << c.label;
  }
  // A drive TRELK resolves is judged.
  ProjectRun mapped("FILE MAIN\nOUTPUT X:\\BIN\\APP\n");
  mapped.os.add_directory("X:\\");
  mapped.os.builtin_interpreter = false;
  mapped.os.interpreter_result = 0;
  EXPECT_EQ(mapped.run({"PROJ"}), 2);
  EXPECT_EQ(mapped.os.console, HEADER + "[TRELK] The link failed: X:\\BIN\\APP.EXE was not made.\n");
}

// A watch that cannot tell says so; a marker still there after the run counts.
TEST(RunSequence, BlindWatchSaysSoAndLooksForTheMarkerAfterTheRun) {
  for (bool left : {false, true}) {
    ProjectRun run;
    // With the watch blind, only a marker that still exists afterwards can be counted. The hook
    // therefore creates it without erasing it, and the trailer for /S has no erase line either.
    // The warning is printed in both rounds, also when the status is 0.
    run.os.watch_blind = true;
    run.os.on_run = [&](platform::MemoryPlatform& p) {
      if (left) p.create("TKDUMMY.TK$");
    };
    EXPECT_EQ(run.run({"PROJ", "/S"}), left ? 2 : 0);
    EXPECT_EQ(run.os.console, HEADER +
                                  "[TRELK] Unable to watch for the error marker: a failed compile may not show in "
                                  "the exit status.\n");
  }
}

TEST(RunSequence, Outcomes) {
  struct Case {
    const char* label;
    std::string command_file;
    bool up_to_date;
    Names args;
    int status;
    bool ran;
    std::string console;  // after the header
  };
  const std::vector<Case> cases = {
      {"NoSources", "* nothing here\n", false, {"PROJ"}, 1, false,
       "[TRELK] No source files listed in the command file.\n"},
      {"ProcedureMissing", "FILE MAIN\n", false, {"PROJ", "build"}, 1, false, "[TRELK] PROCEDURE BUILD not found.\n"},
      {"UpToDateNoLink", "FILE MAIN\n", true, {"PROJ", "/K-"}, 0, false, "Nothing needed compiling.\n"},
      {"UpToDateSyntaxOnly", "FILE MAIN\n", true, {"PROJ", "/S"}, 0, false, "Nothing needed compiling.\n"},
      {"UpToDateLinks", "FILE MAIN\n", true, {"PROJ"}, 0, true, "Nothing needed compiling.\n"},
      {"FaultyLine", "FILE MAIN\nFLAGS /C\n", false, {"PROJ"}, 1, false,
       "PROJ.TKL(2): FLAGS command out of sequence.\n"},
      {"ProcedureSelected", "PROCEDURE BUILD\nFILE MAIN\nRETURN\n", false, {"PROJ", "build"}, 0, true, ""},
      {"PreprocessorErrorDoesNotStopTheRun", "/ENDIF\nFILE MAIN\n", false, {"PROJ"}, 1, true,
       "PROJ.TKL(1): /ENDIF command found with no matching IFxxx command.\n"},
      {"RefusedDefinitionDoesNotStopTheRun", "FILE MAIN\n", false, {"PROJ", "/D=x"}, 1, true,
       "[TRELK] /D identifiers must not start with =.\n"},
  };
  for (const Case& c : cases) {
    ProjectRun run(c.command_file, c.up_to_date);
    EXPECT_EQ(run.run(c.args), c.status) << c.label;
    EXPECT_EQ(run.ran, c.ran) << c.label;
    EXPECT_EQ(run.os.console, HEADER + c.console) << c.label;
    for (const std::string& name : TEMPORARIES) EXPECT_FALSE(run.os.exists(name)) << c.label << " " << name;
  }
}

TEST(RunSequence, NothingToCompileLinksWithTheShortTrailer) {
  ProjectRun run("FILE MAIN\n", true);
  EXPECT_EQ(run.run({"PROJ"}), 0);
  // Cutting TRAILER behind its first line break drops the jump to TRELKEND. That line tests for
  // the marker of a failed compile, which cannot arise when nothing was compiled.
  EXPECT_EQ(run.bat, MemoryRun::crlf("Echo off\n" + TRAILER.substr(TRAILER.find('\n') + 1)));
}

TEST(RunSequence, ListingProceduresRunsNothing) {
  ProjectRun run("PROCEDURE ONE\nFILE MAIN\nRETURN\nPROCEDURE TWO\nRETURN\n");
  EXPECT_EQ(run.run({"PROJ", "/P"}), 0);
  EXPECT_FALSE(run.ran);
  for (const std::string& name : TEMPORARIES) EXPECT_FALSE(run.os.exists(name)) << name;
  EXPECT_NE(run.os.console.find("ONE\n"), std::string::npos) << run.os.console;
  EXPECT_NE(run.os.console.find("TWO\n"), std::string::npos) << run.os.console;
}

TEST(RunSequence, DefinitionsOnTheCommandLineReachThePreprocessor) {
  ProjectRun run("/IFDEF VER\nFILE MAIN\n/ENDIF\n");
  // The name is given in lower case and tested as VER, so defined names match without regard to
  // case. In the second run the FILE line is skipped, which leaves no sources.
  EXPECT_EQ(run.run({"PROJ", "/Dver=Beta"}), 0);
  EXPECT_TRUE(run.ran) << run.os.console;
  ProjectRun without("/IFDEF VER\nFILE MAIN\n/ENDIF\n");
  EXPECT_EQ(without.run({"PROJ"}), 1);
  EXPECT_EQ(without.os.console, HEADER + "[TRELK] No source files listed in the command file.\n");
}

TEST(RunSequence, FailedTemporaryFile) {
  struct Case {
    std::string failing;
    Names created, removed;
  };
  // Creation stops at the file that fails, and clean-up removes just those made before it. If
  // TRELKPER.LNK fails, the batch file and the marker source already exist and both go.
  const std::vector<Case> cases = {
      {"TRELKPER.BAT", {}, {}},
      {"TKDUMM.TK$", {"TRELKPER.BAT"}, {"TRELKPER.BAT"}},
      {"TRELKPER.LNK", {"TRELKPER.BAT", "TKDUMM.TK$"}, {"TRELKPER.BAT", "TKDUMM.TK$"}},
  };
  for (const Case& c : cases) {
    ProjectRun run;
    run.os.add_file("TRELK.OUT", "old");
    run.os.fail_create = {c.failing};
    EXPECT_EQ(run.run({"PROJ"}), 1) << c.failing;
    EXPECT_EQ(run.os.console, HEADER + "[TRELK] Unable to open temporary file " + c.failing + "\n");
    EXPECT_EQ(run.os.created, c.created) << c.failing;
    EXPECT_EQ(run.os.removed, c.removed) << c.failing;
    // The old output file survives because it is removed only after these temporaries have been
    // opened.
    EXPECT_TRUE(run.os.exists("TRELK.OUT"));
    EXPECT_FALSE(run.ran);
  }
}

TEST(RunSequence, HelpRequestsTouchNothing) {
  struct Case {
    Names args;
    const char* selector;  // null: the usage page
  };
  // No arguments, or a lone flag sign, ask for the usage page. Behind "/?" the rest of the text
  // becomes the selector with its case unchanged, so "-?f" passes "f". An empty selector is not
  // the same as null: it asks for help without a topic.
  const std::vector<Case> cases = {
      {{}, nullptr}, {{"/"}, nullptr}, {{"-", "proj"}, nullptr}, {{"/?"}, ""},
      {{"-?f"}, "f"}, {{"/?C2", "x"}, "C2"}, {{"/?X"}, "X"},
  };
  for (const Case& c : cases) {
    MemoryRun run;
    // The default command file exists, so a run that went past the help request would have
    // something to read and would show up in os.read.
    run.os.add_file("TRELK.TKL", "FILE MAIN\r\n");
    platform::MemoryPlatform page;
    if (c.selector)
      trelk::show_help(page, c.selector);
    else
      trelk::show_usage(page);
    EXPECT_EQ(run.run(c.args), 0);
    EXPECT_EQ(run.os.console, "\n\n" + page.console);
    EXPECT_TRUE(run.os.created.empty());
    EXPECT_TRUE(run.os.read.empty());
    EXPECT_TRUE(run.os.stamp_lookups.empty());
  }
}

TEST(RunSequence, HelpSelectorOnALaterArgumentIsAFlagText) {
  ProjectRun run;
  // PROJ is already taken as the command file, so the later "/?F" neither prints help nor stops
  // the build.
  EXPECT_EQ(run.run({"PROJ", "/?F"}), 0);
  EXPECT_TRUE(run.ran);
  EXPECT_EQ(run.os.console, HEADER);
}

TEST(CleanUp, RemovesEverythingTheRunMadeInOrder) {
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.CLP", "TKDUMM.TK$", "TRELKPER.TK$", "A.CLP",
                           "B.CLP", "SRC1.PRG", "SRC2.ASM", "TRELK.OUT"})
    os.add_file(name, "");
  // Each of these flags says that this run made the file, which is what allows clean-up to delete
  // it. TRELKPER.CLP has no such flag here and is removed all the same.
  rs.run.batch_created = rs.run.link_created = rs.run.marker_created = rs.cond.preprocessed_created = true;
  // The CLP files in file_list are deleted when something was compiled, and the copied sources
  // when sources_copied is set. Each copy's name is joined from its two parts, so SRC1 and .PRG
  // give SRC1.PRG.
  rs.planner.compile_needed = true;
  rs.clp.file_list = {{"A.CLP"}, {"B.CLP"}};
  rs.planner.copied_source_list = {{"SRC1", ".PRG"}, {"SRC2", ".ASM"}};
  rs.clp.sources_copied = true;
  trelk::clean_up_temporaries(rs);
  EXPECT_EQ(os.removed, (Names{"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.CLP", "TKDUMM.TK$", "TRELKPER.TK$",
                               "A.CLP", "B.CLP", "SRC1.PRG", "SRC2.ASM"}));
  // Clean-up clears the flag once the copies are gone, so the state no longer claims files that it
  // has deleted.
  EXPECT_FALSE(rs.clp.sources_copied);
  EXPECT_TRUE(os.exists("TRELK.OUT"));
}

TEST(CleanUp, KeepsWhatItDidNotMakeOrMayNotDelete) {
  platform::MemoryPlatform os;
  trelk::RunState rs(os);
  for (const char* name : {"TRELKPER.BAT", "TRELKPER.LNK", "TKDUMM.TK$", "TRELKPER.TK$", "A.CLP", "SRC1.PRG"})
    os.add_file(name, "");
  // Files of the same names that this run did not create stay, and so do
  // CLP files when nothing was compiled and sources never copied.
  rs.clp.file_list = {{"A.CLP"}};
  rs.planner.copied_source_list = {{"SRC1", ".PRG"}};
  trelk::clean_up_temporaries(rs);
  // The list of removals grows across calls. It has to be empty here so that the check after the
  // second call sees that call alone.
  EXPECT_TRUE(os.removed.empty());

  // With /!Z only the marker source goes.
  rs.run.batch_created = rs.run.link_created = rs.run.marker_created = rs.cond.preprocessed_created = true;
  rs.flags.delete_temporaries = false;
  trelk::clean_up_temporaries(rs);
  EXPECT_EQ(os.removed, Names{"TKDUMM.TK$"});
}

}  // namespace
