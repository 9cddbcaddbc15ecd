#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/core/RunState.h"
#include "trelk/interpreter/CommandDispatch.h"
#include "trelk/interpreter/ControlCommands.h"
#include "trelk/core/LineReader.h"

namespace {

using trelk::RunState;

// Control lines of CMD.TKL, read one by one as the interpretation pass reads
// them (already expanded) and dispatched by their command word.
struct ControlRun {
  platform::MemoryPlatform os;
  // Must stay declared behind os: members are initialized in declaration order, and the run state
  // is constructed from the platform.
  RunState rs{os};

  // Starts in the control phase with an empty link file. The line number keeps its initial value,
  // from which lines() reaches 1 for the first text.
  ControlRun() {
    rs.run.command_file_name = "CMD.TKL";
    rs.line.pass = 1;  // the lines given here hold no macros
    // Tests of the later phase clear this again after construction, before they feed any line.
    rs.diag.control_phase = true;
    // Opened for every run, even where no output is expected, because lnk() looks the file up by
    // this name and reads its contents.
    rs.run.link_stream = os.create("TRELKPER.LNK");
  }

  // Reads and dispatches each line in turn, counting lines from 1.
  void lines(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      // Takes the place of reading from a stream; the handlers find their arguments in the state
      // and not in a parameter.
      rs.line.buffer = text;
      // Raised before the dispatch, so that a message names the current line: an error in the
      // second text of a row reads CMD.TKL(2).
      ++rs.diag.line_number;
      // Has to come before the dispatch, which goes by the command word that the split takes from
      // the buffer.
      trelk::split_line(rs);
      // Cleared for each text, so that the expectation below speaks of this line and not of an
      // earlier one. Refused commands pass through here too, so a refusal must still mark the
      // command as seen.
      rs.line.command_seen = false;
      trelk::dispatch_command(rs);
      EXPECT_TRUE(rs.line.command_seen) << text;
    }
  }

  std::string lnk() const { return os.file("TRELKPER.LNK")->contents; }
};

// A field of the run state, as text, so that one table can look at any of them.
using Field = std::function<std::string(const RunState&)>;

const Field objdir = [](const RunState& rs) { return rs.control.objdir; };
const Field ldir = [](const RunState& rs) { return rs.control.ldir; };
const Field source_ext = [](const RunState& rs) { return rs.run.source_ext; };
const Field include_ext = [](const RunState& rs) { return rs.run.include_ext; };
const Field clipver = [](const RunState& rs) { return rs.control.clipver_text; };
const Field cliptemp = [](const RunState& rs) { return rs.control.cliptemp_drive; };
const Field linkmap = [](const RunState& rs) { return rs.control.linkmap_text; };
// Joins both fields with a bar so that one expected string checks the two together: LINKER BLINKER
// gives "BLINKER|BLINKER", and LINKER without arguments gives a bare "|".
const Field linker = [](const RunState& rs) { return rs.control.linker_name + "|" + rs.control.linker_command; };
const Field output = [](const RunState& rs) { return rs.control.output_name; };
const Field fpath = [](const RunState& rs) { return rs.control.fpath; };
const Field ipath = [](const RunState& rs) { return rs.control.ipath; };
const Field lpath = [](const RunState& rs) { return rs.control.lpath; };

// Console and link file are compared whole, so an empty string in a row is itself a check: the
// command must have printed or written nothing.
struct Case {
  std::string title;
  std::vector<std::string> lines;
  Field field;
  std::string value;    // the field afterwards
  std::string console;  // the whole console afterwards
  std::string lnk;      // the whole link file afterwards
};

// The setup runs after the ControlRun constructor and before the first line, so it can override
// the defaults. Left out, it is an empty std::function, which tests as false and is skipped.
void run_cases(const std::vector<Case>& cases, const std::function<void(ControlRun&)>& setup = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ControlRun run;
    if (setup) setup(run);
    run.lines(c.lines);
    EXPECT_EQ(c.field(run.rs), c.value);
    EXPECT_EQ(run.os.console, c.console);
    EXPECT_EQ(run.lnk(), c.lnk);
    // Ties the flag to the console: a row with a message needs the flag set, and a row without one
    // needs it clear, so a handler can neither fail silently nor print without flagging.
    EXPECT_EQ(run.rs.diag.error_flag, !c.console.empty());
  }
}

TEST(ControlCommandsTest, SingleWordSettings) {
  run_cases({
      {"OBJDIR upper-cased", {"objdir obj\\x"}, objdir, "OBJ\\X", "", ""},
      {"OBJDIR takes the first word only", {"OBJDIR   OBJ  more"}, objdir, "OBJ", "", ""},
      {"OBJDIR in quotes holds blanks", {"OBJDIR \"C:\\Build Out\"  more"}, objdir, "C:\\BUILD OUT", "", ""},
      {"OBJDIR twice keeps the first",
       {"OBJDIR OBJ", "OBJDIR OTHER"}, objdir, "OBJ",
       "CMD.TKL(2): OBJDIR command already found.\n", ""},
      {"OBJDIR empty counts as given", {"OBJDIR", "OBJDIR OBJ"}, objdir, "",
       "CMD.TKL(2): OBJDIR command already found.\n", ""},
      {"LDIR", {"ldir lib\\src"}, ldir, "LIB\\SRC", "", ""},
      {"LDIR twice", {"LDIR A", "LDIR B"}, ldir, "A", "CMD.TKL(2): LDIR command already found.\n", ""},
      {"FEXT cut to four characters", {"FEXT .asmx"}, source_ext, ".ASM", "", ""},
      {"FEXT without period is not checked", {"FEXT CPP"}, source_ext, "CPP", "", ""},
      {"FEXT twice", {"FEXT .C", "FEXT .D"}, source_ext, ".C", "CMD.TKL(2): FEXT command already found.\n", ""},
      {"IEXT cut to four characters", {"IEXT .incl"}, include_ext, ".INC", "", ""},
      {"IEXT twice", {"IEXT .CH", "IEXT .X"}, include_ext, ".CH", "CMD.TKL(2): IEXT command already found.\n", ""},
      {"CLIPVER keeps its case", {"CLIPVER summer87 extra"}, clipver, "summer87", "", ""},
      {"CLIPVER twice", {"CLIPVER SUMMER87", "CLIPVER X"}, clipver, "SUMMER87",
       "CMD.TKL(2): CLIPVER command already found.\n", ""},
      {"CLIPTEMP takes one character as written", {"CLIPTEMP d:"}, cliptemp, "d", "", ""},
      {"CLIPTEMP without a drive may be repeated", {"CLIPTEMP", "CLIPTEMP   e"}, cliptemp, "e", "", ""},
      {"CLIPTEMP with a drive is once only", {"CLIPTEMP d:", "CLIPTEMP e"}, cliptemp, "d",
       "CMD.TKL(2): CLIPTEMP command already found.\n", ""},
  });
}

TEST(ControlCommandsTest, EmptyExtensionFallsBackToTheDefault) {
  // A run may have set other extensions before this procedure.
  auto preset = [](ControlRun& run) {
    // Differs from the default on purpose, so that finding .PRG or .H afterwards proves the
    // handler wrote it and did not just leave the field alone.
    run.rs.run.source_ext = ".ASM";
    run.rs.run.include_ext = ".INC";
  };
  run_cases({
      {"FEXT", {"FEXT"}, source_ext, ".PRG", "", ""},
      {"FEXT with trailing blanks", {"FEXT   "}, source_ext, ".PRG", "", ""},
      {"IEXT", {"IEXT"}, include_ext, ".H", "", ""},
  }, preset);
}

TEST(ControlCommandsTest, PathLists) {
  const std::string d200(200, 'D');
  const std::string e53(53, 'E');
  const std::string e52(52, 'E');
  const std::string e54(54, 'E');
  run_cases({
      {"replace", {"FPATH C:\\SRC", "FPATH d:\\new"}, fpath, "D:\\NEW", "", ""},
      {"add", {"FPATH C:\\SRC", "FPATH +D:\\LIB"}, fpath, "C:\\SRC;D:\\LIB", "", ""},
      {"add with its own separator", {"FPATH C:\\SRC", "FPATH +;D:\\LIB"}, fpath, "C:\\SRC;D:\\LIB", "", ""},
      {"add behind a final separator", {"FPATH C:\\SRC;", "FPATH +D:\\LIB"}, fpath, "C:\\SRC;D:\\LIB", "", ""},
      {"add to an empty list", {"FPATH +D:\\LIB"}, fpath, "D:\\LIB", "", ""},
      {"plus alone on an empty list", {"FPATH +"}, fpath, "", "", ""},
      {"empty word empties the list", {"FPATH C:\\SRC", "FPATH"}, fpath, "", "", ""},
      {"repeated adds", {"LPATH A", "LPATH +B", "LPATH +C"}, lpath, "A;B;C", "", ""},
      {"add up to exactly 254", {"FPATH " + d200, "FPATH +" + e53}, fpath, d200 + ";" + e53, "", ""},
      {"add one beyond 254 keeps the separator",
       {"FPATH " + d200, "FPATH +" + e54}, fpath, d200 + ";",
       "CMD.TKL(2): Combined length of FPATH path exceeds 254 characters.\n", ""},
      {"a full list gets no separator",
       {"LPATH " + d200, "LPATH +" + e53, "LPATH +X"}, lpath, d200 + ";" + e53,
       "CMD.TKL(3): Combined length of LPATH path exceeds 254 characters.\n", ""},
      {"a 253-character list keeps the separator it got",
       {"LPATH " + d200, "LPATH +" + e52, "LPATH +X"}, lpath, d200 + ";" + e52 + ";",
       "CMD.TKL(3): Combined length of LPATH path exceeds 254 characters.\n", ""},
      {"the first word only", {"IPATH C:\\INC D:\\X"}, ipath, "C:\\INC", "", ""},
      // Quotes hold blanks, around the list, an element or the added part.
      {"a quoted list", {"IPATH \"C:\\My Inc;D:\\X\" rest"}, ipath, "C:\\MY INC;D:\\X", "", ""},
      {"a quoted element", {"FPATH \"C:\\Shared Code\\src\";D:\\X"}, fpath, "C:\\SHARED CODE\\SRC;D:\\X", "", ""},
      {"a quoted addition", {"LPATH A", "LPATH +\"C:\\Program Files\\Lib\"", "LPATH \"+D:\\X Y\""}, lpath,
       "A;C:\\PROGRAM FILES\\LIB;D:\\X Y", "", ""},
  });
}

// The order of these commands matters. LINKER settles the linker kind, and LINKMAP and OUTPUT
// decide by that kind whether a line goes into the link file. LINKER is therefore refused once
// LINKMAP was given, and the default PLINK86 name and command then stay.
TEST(ControlCommandsTest, LinkerMapAndOutput) {
  // LINKMAP for PLINK86 keeps the whole rest of the line with its case, for other kinds the first
  // word. OUTPUT is cut to one upper-cased word for every kind tested. The default name PLINK86
  // does not count as a known kind: without a LINKER line nothing is written.
  run_cases({
      {"LINKER twice", {"LINKER BLINKER", "LINKER LINK"}, linker, "BLINKER|BLINKER",
       "CMD.TKL(2): LINKER command already found.\n", ""},
      {"LINKER after LINKMAP", {"LINKMAP P.MAP", "LINKER LINK"}, linker, "PLINK86|PLINK86 @TRELKPER.LNK",
       "CMD.TKL(2): LINKER command must precede the LINKMAP command.\n", ""},
      {"LINKER without arguments", {"LINKER"}, linker, "|", "", ""},
      {"LINKMAP for PLINK86 goes into the script as written",
       {"LINKER PLINK86", "LINKMAP Prog.map s,a"}, linkmap, "Prog.map s,a", "", "MAP = Prog.map s,a\r\n"},
      {"LINKMAP for LINK keeps the name only", {"LINKER LINK", "LINKMAP Prog.map s,a"}, linkmap, "Prog.map", "", ""},
      {"LINKMAP for BLINKER writes no MAP line",
       {"LINKER BLINKER", "LINKMAP Prog.map s,a"}, linkmap, "Prog.map", "", ""},
      {"LINKMAP before the kind is known writes nothing", {"LINKMAP Prog.map s,a"}, linkmap, "Prog.map", "", ""},
      {"empty LINKMAP for PLINK86 writes nothing", {"LINKER PLINK86", "LINKMAP"}, linkmap, "", "", ""},
      {"LINKMAP twice", {"LINKMAP A.MAP", "LINKMAP B.MAP"}, linkmap, "A.MAP",
       "CMD.TKL(2): LINKMAP command already found.\n", ""},
      {"OUTPUT for PLINK86", {"LINKER PLINK86", "output prog.exe x"}, output, "PROG.EXE", "", "OUTPUT PROG.EXE\r\n"},
      {"OUTPUT for BLINKER", {"LINKER BLINKER", "OUTPUT PROG"}, output, "PROG", "", "OUTPUT PROG\r\n"},
      {"OUTPUT for LINK is kept for the response file", {"LINKER LINK", "OUTPUT PROG.EXE"}, output, "PROG.EXE", "", ""},
      {"OUTPUT before the kind is known writes nothing", {"OUTPUT PROG.EXE"}, output, "PROG.EXE", "", ""},
      {"empty OUTPUT writes nothing but counts", {"LINKER PLINK86", "OUTPUT", "OUTPUT X"}, output, "",
       "CMD.TKL(3): OUTPUT command already found.\n", ""},
  });
}

TEST(ControlCommandsTest, LinkerTakesCommandNameAndMacroNotes) {
  // One LINKER line with the three notes that accompany it and the name, command and kind that
  // must result.
  struct LinkerCase {
    std::string line;  // as expanded by the line reader
    bool file_macro, force, suppress;  // what the expander noted for it
    std::string name, command;
    trelk::LinkerKind kind;
  };
  // The name is the first word and the command is everything from that word on, both upper-cased,
  // with the blanks before it dropped. TLINK keeps its own name but shares the kind of LINK.
  const std::vector<LinkerCase> cases = {
      {"LINKER plink86 /se:512 @TRELKPER.LNK", true, false, false, "PLINK86", "PLINK86 /SE:512 @TRELKPER.LNK",
       trelk::LINKER_KIND_PLINK86},
      {"LINKER link /noi", false, false, false, "LINK", "LINK /NOI", trelk::LINKER_KIND_LINK},
      {"LINKER   blinker @TRELKPER.LNK", true, true, false, "BLINKER", "BLINKER @TRELKPER.LNK",
       trelk::LINKER_KIND_BLINKER},
      {"LINKER TLINK", false, false, true, "TLINK", "TLINK", trelk::LINKER_KIND_LINK},
  };
  for (const LinkerCase& c : cases) {
    SCOPED_TRACE(c.line);
    ControlRun run;
    // The opposite of what the line says, so that every flag must be written.
    run.rs.control.linker_names_linkfile = !c.file_macro;
    run.rs.control.linker_force_redirect = !c.force;
    run.rs.control.linker_suppress_redirect = !c.suppress;
    run.rs.line.buffer = c.line;
    trelk::split_line(run.rs);
    // Set by hand because the line is given already expanded, so no expander ran over it to leave
    // these notes.
    run.rs.macro.linkfile_named = c.file_macro;
    run.rs.macro.force_redirect = c.force;
    run.rs.macro.suppress_redirect = c.suppress;
    // Called without the dispatcher, so that nothing comes between setting the notes and the
    // handler that copies them into the control state.
    trelk::handle_linker(run.rs);
    EXPECT_EQ(run.rs.control.linker_name, c.name);
    EXPECT_EQ(run.rs.control.linker_command, c.command);
    EXPECT_EQ(run.rs.planner.linker_kind, c.kind);
    EXPECT_EQ(run.rs.control.linker_names_linkfile, c.file_macro);
    EXPECT_EQ(run.rs.control.linker_force_redirect, c.force);
    EXPECT_EQ(run.rs.control.linker_suppress_redirect, c.suppress);
    EXPECT_TRUE(run.rs.control.linker_seen);
    EXPECT_EQ(run.os.console, "");
  }
}

TEST(ControlCommandsTest, ObjAltEntriesInCommandOrder) {
  ControlRun run;
  run.lines({"OBJALT OBJ2 C:\\SRC2", "OBJALT OBJ3", "objalt   obj4    d:\\x   extra", "OBJALT OBJ5   ",
             "OBJALT", "OBJALT \"Obj 6\" \"C:\\Shared Code\" extra"});
  std::vector<std::string> entries;
  for (const trelk::ObjAltEntry& e : run.rs.control.objalt_list)
    entries.push_back(e.object_dir + "|" + e.source_dir + (e.used_in_clp ? "|used" : ""));
  EXPECT_EQ(entries, (std::vector<std::string>{"OBJ2|C:\\SRC2\\", "OBJ3|", "OBJ4|D:\\X\\", "OBJ5|", "|",
                                                "OBJ 6|C:\\SHARED CODE\\"}));
  EXPECT_EQ(run.os.console, "");
}

TEST(ControlCommandsTest, ControlCommandsAfterTheControlPhase) {
  // OUTPUT is left out because it is allowed in the later phase and has a test of its own.
  const std::vector<std::string> words = {"FLAGS", "LINKER", "LINKMAP", "CLIPVER", "CLIPTEMP", "OBJDIR", "OBJALT",
                                          "FEXT",  "IEXT",   "LDIR",    "FPATH",   "IPATH",    "OPATH",  "LPATH"};
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    ControlRun run;
    run.rs.diag.control_phase = false;
    // The argument X would be stored by an accepted command, which gives the checks below
    // something to detect.
    run.lines({word + " X"});
    EXPECT_EQ(run.os.console, "CMD.TKL(1): " + word + " command out of sequence.\n");
    EXPECT_TRUE(run.rs.diag.error_flag);
    // Refused: nothing was stored, and the command may not count as given.
    EXPECT_EQ(run.rs.control.fpath + run.rs.control.ipath + run.rs.control.opath + run.rs.control.lpath + run.rs.control.objdir + run.rs.control.ldir +
                  run.rs.control.clipver_text + run.rs.control.cliptemp_drive + run.rs.control.linkmap_text,
              "");
    // LINKER X would have replaced this default, so its survival shows that the refusal came
    // before any change.
    EXPECT_EQ(run.rs.control.linker_name, "PLINK86");
    // The two default extensions joined, .PRG and .H; a stored FEXT or IEXT argument would change
    // the text.
    EXPECT_EQ(run.rs.run.source_ext + run.rs.run.include_ext, ".PRG.H");
    EXPECT_TRUE(run.rs.control.objalt_list.empty());
    EXPECT_FALSE(run.rs.control.flags_seen || run.rs.control.linker_seen || run.rs.control.linkmap_seen || run.rs.control.clipver_seen ||
                 run.rs.control.cliptemp_seen || run.rs.control.objdir_seen || run.rs.control.ldir_seen || run.rs.control.fext_seen ||
                 run.rs.control.iext_seen);
  }
}

TEST(ControlCommandsTest, OutputMayStandAfterTheControlPhase) {
  ControlRun run;
  run.rs.diag.control_phase = false;
  // Set directly, since a LINKER line would be refused in this phase and OUTPUT writes its script
  // line only for a known kind.
  run.rs.planner.linker_kind = trelk::LINKER_KIND_BLINKER;
  run.lines({"OUTPUT C:\\BIN\\PROG.EXE"});
  EXPECT_EQ(run.rs.control.output_name, "C:\\BIN\\PROG.EXE");
  EXPECT_EQ(run.lnk(), "OUTPUT C:\\BIN\\PROG.EXE\r\n");
  EXPECT_EQ(run.os.console, "");
}

TEST(ControlCommandsTest, FlagsTakeTheRestOfTheLine) {
  ControlRun run;
  // The first line has several parts divided by blanks and must reach the flag handling whole, not
  // cut to one word as OBJDIR is.
  run.lines({"FLAGS /k- /s d", "FLAGS /C"});
  EXPECT_FALSE(run.rs.flags.link_objects);
  EXPECT_TRUE(run.rs.flags.syntax_only);
  EXPECT_FALSE(run.rs.flags.force_compile);  // the second FLAGS is refused
  EXPECT_TRUE(run.rs.control.flags_seen);
  EXPECT_EQ(run.os.console, "CMD.TKL(2): FLAGS command already found.\n");
}

// Looks at sizes alone. Messages are not compared, as odd bytes may lead to quite different
// outcomes from one command to the next.
TEST(ControlCommandsTest, BinaryArgumentsStayWithinTheLimits) {
  std::string junk;
  // Covers every byte value but NUL and the line feed, 254 characters in all, among them blanks
  // and control characters that split the text into words.
  for (int c = 1; c < 256; ++c)
    if (c != '\n') junk.push_back(static_cast<char>(c));
  const std::vector<std::string> words = {"FLAGS", "LINKER", "LINKMAP", "CLIPVER", "CLIPTEMP", "OBJDIR", "OBJALT",
                                          "FEXT",  "IEXT",   "LDIR",    "FPATH",   "OUTPUT"};
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    ControlRun run;
    // As the line reader leaves them: 254 characters at most.
    std::string line = word + " " + junk;
    // Always shortens: the junk alone has 254 characters, and the command word with its blank
    // comes on top.
    line.resize(trelk::MAX_LINE);
    // The second line begins its argument with a plus, which sends FPATH through its append
    // branch. For commands that may be given once it tries the refusal with equally odd input.
    run.lines({line, word + " +" + junk.substr(0, 100) + " " + junk.substr(100, 100)});
    // All these fields are measured after every command, so a handler that put too much into a
    // field belonging to another command would show up as well.
    for (const std::string* field : {&run.rs.control.linker_name, &run.rs.control.linker_command, &run.rs.control.linkmap_text,
                                     &run.rs.control.clipver_text, &run.rs.control.objdir, &run.rs.control.ldir, &run.rs.control.fpath,
                                     &run.rs.control.output_name})
      EXPECT_LE(field->size(), trelk::MAX_TEXT);
    EXPECT_LE(run.rs.control.cliptemp_drive.size(), 1u);
    EXPECT_LE(run.rs.run.source_ext.size(), trelk::MAX_EXTENSION);
    EXPECT_LE(run.rs.run.include_ext.size(), trelk::MAX_EXTENSION);
    // The list is filled in the OBJALT turn. The limit on the source directory has to hold with
    // the added backslash included.
    for (const trelk::ObjAltEntry& e : run.rs.control.objalt_list) {
      EXPECT_LE(e.object_dir.size(), trelk::MAX_TEXT);
      EXPECT_LE(e.source_dir.size(), trelk::MAX_TEXT);
    }
  }
}

}  // namespace
