// Bad input must never crash TRELK, lose a user's file or leave a temporary
// behind. A repeatable generator (one fixed start per case) writes command
// files that mix real commands, broken macros and hostile bytes, runs them
// on the in-memory DOS, and checks what every run must hold whatever its
// input; TRELKCON gets the same inputs. The named cases at the end hold the
// faults those runs found and drive the built programs on a real directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/e2e/E2eHarness.h"
#include "tests/support/MemoryRun.h"
#include "trelk/help/HelpScreens.h"
#include "trelkcon/Converter.h"

namespace {

using platform::FileStamp;
using platform::MemoryPlatform;
using trelk_test::MemoryRun;
using Names = std::vector<std::string>;

// The lines every run prints before anything else.
std::string run_header() {
  MemoryPlatform banner;
  trelk::show_banner(banner);
  return "\n\n" + banner.console + "\n";
}

// The files a run makes for itself; none may outlive it (except under /!Z).
const Names TEMPORARIES = {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TKDUMM.TK$", "TRELKPER.CLP",
                           "TRELK.JN$",    "TRELK.JNL",    "TKDUMMY.TK$", "TRELK.JNS"};
// What /!Z keeps for inspection.
const std::set<std::string> KEPT_BY_KEEP_FLAG = {"TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$"};

// Messages that the command-line pass or the preprocessing pass print; the
// build goes on after them. Every other message stops the build.
bool is_pre_interpretation_message(const std::string& text) {
  static const std::set<std::string> exact = {
      "IFxxx commands cannot be nested more than 16 levels deep.",
      "ELSExxx command found with no matching IFxxx command.",
      "ELSE command found with no matching IFxxx command.",
      "/ENDIF command found with no matching IFxxx command.",
      "PROCEDURE name missing.",  // both passes report it
      "/D identifiers must not start with =.",
      "Error opening TRELKPER.TK$",
      "Internal error: Allocation error.",
  };
  if (exact.count(text) != 0) return true;
  if (text.empty() || text[0] != '/') return false;
  for (const char* tail :
       {" identifier name missing.", " identifier > 31 characters.", " identifier must not start with =."}) {
    const std::string t = tail;
    if (text.size() > t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0) return true;
  }
  return false;
}

// What the console of one run held, line by line, judged against the forms
// a run may print.
struct ConsoleVerdict {
  Names faults;            // lines of no known form, and other breaches
  int messages = 0;        // "[TRELK] ..." and "file(n): ..." lines
  bool stopping = false;   // a message that must keep the batch file from running
  bool nothing_needed = false;
  bool listing = false;
  bool no_interpreter = false;  // the message that follows a failed start
};

// in_file_listing: the command file may turn the listing on with FLAGS /P,
// which lists the lines after it without the listing's title.
ConsoleVerdict judge_console(const std::string& console, const std::string& command_file, bool in_file_listing) {
  ConsoleVerdict v;
  v.listing = in_file_listing;
  const std::string header = run_header();
  if (console.compare(0, header.size(), header) != 0) {
    v.faults.push_back("no header: " + console.substr(0, 80));
    return v;
  }
  std::size_t start = header.size();
  while (start < console.size()) {
    const std::size_t end = console.find('\n', start);
    if (end == std::string::npos) {
      v.faults.push_back("unterminated line: " + console.substr(start, 80));
      break;
    }
    const std::string line = console.substr(start, end - start);
    start = end + 1;
    std::string text;
    bool message = false;
    if (line.rfind("[TRELK] ", 0) == 0) {
      message = true;
      text = line.substr(8);
    } else if (line.rfind(command_file + "(", 0) == 0) {
      std::size_t at = command_file.size() + 1;
      if (at < line.size() && line[at] == '-') ++at;
      const std::size_t digits = at;
      while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
      if (at > digits && line.compare(at, 3, "): ") == 0) {
        message = true;
        text = line.substr(at + 3);
      }
    }
    if (message) {
      ++v.messages;
      if (text.size() > 254) v.faults.push_back("message longer than its buffer: " + text.substr(0, 80));
      if (text == "Internal error: Unable to load COMMAND.COM")
        v.no_interpreter = true;
      else if (text.rfind("Created the object directory ", 0) == 0)
        continue;  // said as the batch file is about to run
      else if (!is_pre_interpretation_message(text))
        v.stopping = true;
      continue;
    }
    if (line.empty()) continue;
    if (line == "Nothing needed compiling.") {
      v.nothing_needed = true;
      continue;
    }
    if (line == "--- Procedures found in " + command_file + " ---") {
      v.listing = true;
      continue;
    }
    if (v.listing && line == "Command file  " + command_file) continue;
    if (v.listing && line.size() >= 9) {
      std::string word = line.substr(0, 9);
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (word == "PROCEDURE") continue;
    }
    v.faults.push_back("unknown line: " + line.substr(0, 120));
  }
  return v;
}

// A repeatable source of command files, disks and command lines.
class Generator {
 public:
  explicit Generator(unsigned case_number) : rng_(case_number) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

  // A random DOS stamp within a few days, often equal to a neighbour's.
  FileStamp stamp() {
    if (chance(30)) return platform::make_stamp(2026, 1, 1, 12, 0, 0);
    return platform::make_stamp(2026, 1, 1 + below(3), below(24), below(60), 2 * below(30));
  }

  // Files the user owns, spread over the current directory and a few others.
  void populate(MemoryPlatform& os) {
    const int count = below(14);
    for (int i = 0; i < count; ++i) {
      std::string ext = pick(USER_EXTS);
      std::string path = pick(DIRS) + pick(BASES) + ext;
      std::string contents = chance(50) ? std::string() : noise(below(40));
      os.add_file(path, contents, stamp());
    }
    for (const std::string& dir : DIRS)
      if (!dir.empty()) os.add_directory(dir.substr(0, dir.size() - 1));
  }

  // Search-path variables and variables the $%name$ macro reads.
  void environment(MemoryPlatform& os) {
    for (const char* name : {"PRG", "INCLUDE", "OBJ", "LIB"})
      if (chance(30)) os.set_env(name, dir_list());
    if (chance(40)) os.set_env("LONG", std::string(static_cast<std::size_t>(200 + below(20000)), 'L'));
    if (chance(30)) os.set_env("ODD", noise(below(300)));
    if (chance(20)) os.set_env("MAC", "$KN$ $=X$ $%LONG$ $");
  }

  // The argument list behind the program name; command_file receives the
  // name the run shows in its line-numbered messages.
  Names command_line(std::string& command_file, std::string& disk_name) {
    Names args;
    if (chance(70)) {
      const int form = below(4);
      if (form == 0) {
        args.push_back("proj");
        command_file = "PROJ.TKL";
        disk_name = "PROJ.TKL";
      } else if (form == 1) {
        args.push_back("Proj.Mak");
        command_file = "PROJ.MAK";
        disk_name = "PROJ.MAK";
      } else if (form == 2) {
        args.push_back("work\\proj");
        command_file = "WORK\\PROJ.TKL";
        disk_name = "WORK\\PROJ.TKL";
      } else {
        args.push_back(std::string(300, 'n'));  // longer than any stored path
        command_file = "";
        disk_name = "";
      }
      if (chance(35)) args.push_back(chance(10) ? std::string(300, 'p') : pick(PROCEDURES));
    } else {
      command_file = ".\\TRELK.TKL";
      disk_name = "TRELK.TKL";
      args.push_back(pick(FLAG_TEXTS));
    }
    const int flags = below(4);
    for (int i = 0; i < flags; ++i) args.push_back(pick(FLAG_TEXTS));
    if (chance(10)) args.push_back("/D" + std::string(static_cast<std::size_t>(below(400)), 'Q') + "=" + noise(300));
    if (chance(10)) args.push_back("/DX=" + std::string(400, 'v'));
    return args;
  }

  // A project that builds: sources (some with objects of either age),
  // a library, and a command file that names them in the right order, with
  // a few faults mixed in when faults is set.
  std::string sound_project(MemoryPlatform& os, bool faults) {
    Names bases;
    for (const std::string& b : Names{"MAIN", "UTIL", "A", "B"})
      if (bases.empty() || chance(50)) bases.push_back(b);
    const bool in_src = chance(30);
    if (in_src) os.set_env("PRG", "SRC");
    for (const std::string& b : bases) {
      os.add_file((in_src && chance(50) ? "SRC\\" : "") + b + ".PRG", "", stamp());
      if (chance(70)) os.add_file(b + ".OBJ", "", stamp());
      if (chance(20)) os.add_file(b + ".ASM", "", stamp());
    }
    os.add_file("MAIN.H", "", stamp());
    os.add_file("MYLIB.LIB", "", stamp());
    std::vector<std::string> lines;
    for (const std::string& control : SOUND_CONTROLS)
      if (chance(20)) lines.push_back(control);
    if (chance(30)) lines.push_back("EXT .ASM");
    if (!lines.empty() && lines.back() == "EXT .ASM") {
      lines.push_back(pick(Names{"DOS masm $FN$;", "DOS tasm $F$ $DO\\$", "DOS echo $KN$ $ZK$"}));
      if (chance(50)) lines.push_back("DOS $*$");
      lines.push_back("ENDEXT");
    }
    const int builds = 1 + below(4);
    for (int i = 0; i < builds; ++i) {
      const std::string& b = pick(bases);
      switch (below(7)) {
        case 0:
          lines.push_back("{FILE " + b);
          lines.push_back("INC MAIN.H");
          if (chance(50)) lines.push_back("DOS clipper $FN$ $CL$$CQ$");
          lines.push_back("}");
          break;
        case 1:
          lines.push_back("CLP APP");
          for (const std::string& m : bases) lines.push_back("FILE " + m);
          lines.push_back("ENDCLP");
          break;
        case 2:
          lines.push_back("LIBRARY MYLIB");
          break;
        case 3:
          lines.push_back("FILE " + b + ".ASM");
          break;
        case 4:
          lines.push_back("OBJECT " + b);
          break;
        default:
          lines.push_back("FILE " + b + (chance(30) ? ",MAIN" : ""));
      }
    }
    if (faults)
      for (int i = below(3); i > 0; --i) {
        const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(lines.size()) + 1));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), pick(SINGLE_LINES));
      }
    std::string out;
    for (std::string& line : lines) {
      if (faults && chance(10)) mutate(line);
      out += line + "\r\n";
    }
    return out;
  }

  // A command file of mixed lines; its line ends vary, and its last line
  // may have none.
  std::string command_file() {
    std::string out;
    const int lines = 1 + below(chance(10) ? 400 : 40);
    for (int i = 0; i < lines; ++i) {
      for (std::string& line : construct()) {
        mutate(line);
        out += line;
        const int end = below(20);
        out += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
      }
    }
    if (chance(20)) out += pick(SINGLE_LINES);  // no line end
    if (chance(5)) out += '\x1a' + std::string("FILE AFTER.END\r\n");
    return out;
  }

 private:
  // One construct: a single line or a block of lines that belong together.
  std::vector<std::string> construct() {
    switch (below(12)) {
      case 0: {  // a block source command with INC and DOS lines
        std::vector<std::string> b = {pick(Names{"{FILE ", "{LFILE ", "{file "}) + names()};
        for (int i = below(4); i > 0; --i) b.push_back(pick(BLOCK_LINES));
        if (chance(80)) b.push_back("}");
        return b;
      }
      case 1: {  // a CLP sequence
        std::vector<std::string> b = {"CLP " + pick(CLP_NAMES)};
        for (int i = below(4); i > 0; --i) b.push_back(pick(Names{"FILE ", "LFILE ", "OBJECT ", "CLP "}) + names());
        if (chance(40)) {
          b.push_back("{ENDCLP");
          for (int i = below(3); i > 0; --i) b.push_back(pick(BLOCK_LINES));
          if (chance(80)) b.push_back("}");
        } else if (chance(90)) {
          b.push_back("ENDCLP");
        }
        return b;
      }
      case 2: {  // an extension rule
        std::vector<std::string> b = {"EXT " + pick(Names{".ASM", ".C", "ASM", ".ASMX", "", ".PRG", ".c"})};
        for (int i = below(4); i > 0; --i) b.push_back(pick(BLOCK_LINES));
        if (chance(85)) b.push_back("ENDEXT");
        return b;
      }
      case 3: {  // nested conditionals, sometimes deeper than allowed
        std::vector<std::string> b;
        const int depth = chance(15) ? 14 + below(6) : 1 + below(3);
        for (int i = 0; i < depth; ++i) b.push_back(pick(Names{"/IFDEF ", "/IFNDEF ", "/ifdef "}) + pick(IDS));
        b.push_back(pick(SINGLE_LINES));
        for (int i = 0; i < depth; ++i) {
          if (chance(30)) b.push_back(pick(Names{"/ELSE", "/ELDEF ", "/ELNDEF "}) + pick(IDS));
          if (chance(90)) b.push_back("/ENDIF");
        }
        return b;
      }
      case 4:  // a procedure
        return {"PROCEDURE " + pick(PROCEDURES), pick(SINGLE_LINES), pick(SINGLE_LINES),
                chance(70) ? "RETURN" : "* no return"};
      default:
        return {pick(SINGLE_LINES)};
    }
  }

  // Damages a line: macros, hostile bytes, tabs, case, overlong text.
  void mutate(std::string& line) {
    if (chance(25)) insert(line, pick(MACROS));
    if (chance(8)) insert(line, pick(MACROS) + pick(MACROS));
    if (chance(6)) insert(line, std::string(1, pick(HOSTILE)));
    if (chance(3)) line = noise(below(300));
    if (chance(4)) line += std::string(static_cast<std::size_t>(200 + below(200)), pick(Names{"M", " ", "$", ",", "\\"})[0]);
    if (chance(5))
      for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (chance(3)) line = std::string(static_cast<std::size_t>(below(6)), ' ') + line;
  }

  void insert(std::string& line, const std::string& piece) {
    const std::size_t at = line.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(line.size()) + 1));
    line.insert(at, piece);
  }

  // Arbitrary bytes, line ends excluded.
  std::string noise(int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
      char c = static_cast<char>(below(256));
      if (c == '\n') c = '\0';
      s.push_back(c);
    }
    return s;
  }

  // A name list as FILE, OBJECT and the like take it.
  std::string names() {
    std::string s;
    const int n = 1 + below(4);
    for (int i = 0; i < n; ++i) {
      if (i > 0) s += pick(Names{",", ", ", " ,", ",,"});
      s += pick(NAME_DIRS) + pick(BASES) + pick(NAME_EXTS);
    }
    return s;
  }

  std::string dir_list() {
    std::string s;
    for (int i = 1 + below(3); i > 0; --i) {
      if (!s.empty()) s += ";";
      const std::string& d = pick(DIRS);
      s += d.empty() ? "." : d.substr(0, d.size() - 1);
    }
    return s;
  }

  std::mt19937 rng_;

  inline static const Names BASES = {"MAIN", "UTIL", "A", "B", "REPORTS", "LONGNAME9", "X"};
  inline static const Names USER_EXTS = {".PRG", ".PRG", ".OBJ", ".OBJ", ".ASM", ".C",  ".H",
                                         ".CH",  ".LIB", ".LIB", ".INC", ".OVL", ".PR"};
  inline static const Names DIRS = {"", "", "SRC\\", "OBJ\\", "INC\\", "LIB\\", "C:\\WORK\\"};
  inline static const Names NAME_DIRS = {"", "", "", "SRC\\", "OBJ\\", "C:\\WORK\\", "..\\"};
  inline static const Names NAME_EXTS = {"", "", ".PRG", ".ASM", ".C", ".OBJ", ".LIB", ".H", ".PRGX", "."};
  inline static const Names IDS = {"X", "DEBUG", "VER", "NOPE", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "=BAD"};
  inline static const Names PROCEDURES = {"BUILD", "Test", "BUILDALL", "T", "NONE"};
  inline static const Names CLP_NAMES = {"APP", "GROUP.X", "C:\\DIR\\G2", "TRELKPER", "",
                                         "VERYLONGCLPNAME", "TKDUMM"};
  inline static const std::vector<char> HOSTILE = {'\0', '\xff', '\r', '\x1a', '\t', '\x08', '%', '\x80'};
  inline static const Names FLAG_TEXTS = {"/C",      "/K-",  "/S",    "/!Z",      "/Dx=1",   "/DDEBUG",
                                          "/P",      "/1-",  "/2-",   "/QL-C",    "/D=bad",  "/D",
                                          "-k+",     "/V",   "/X",    "/S/DVER=2", "/!-z",   "/Dver=Beta"};
  inline static const Names MACROS = {
      "$$",     "$%PRG$",  "$%LONG$", "$%ODD$",  "$%MAC$",  "$%NOVAR$", "$=X$",   "$=VER$",  "$=DEBUG$",
      "$==N1$", "$==V2$",  "$==V$",   "$==X$",   "$==N9a$", "$*$",      "$*3$",   "$<$",     "$>$",
      "$F$",    "$FN$",    "$FPNE$",  "$CL$",    "$CO$",    "$CQ$",     "$CS$",   "$CT$",    "$CV$",
      "$DL\\$", "$DO$",    "$EF$",    "$EI$",    "$KM$",    "$KN$",     "$PF$",   "$PI$",    "$PL$",
      "$PO$",   "$VT$",    "$X$",     "$XPNE$",  "$XQ$",    "$YC$",     "$Z1$",   "$ZK$",    "$ZQ$",
      "$Z$",    "$Q$",     "$",       "$KN",     "$ $",     "$=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$",
      "$%" + std::string(300, 'E') + "$",      "$==V" + std::string(300, '9') + "$",  "$=",
  };
  inline static const Names BLOCK_LINES = {
      "INC MAIN.H,UTIL",   "INC " + std::string(260, 'I'), "DOS masm $FN$;", "DOS $*$", "DOS $*2$",
      "DOS echo $F$ $<$",  "DOS copy $F$ $DO\\$",           "DOS",            "FILE MAIN",
      "DOS echo %PATH% $>$", "INC",                         "* comment",      "", "DOS " + std::string(300, 'd'),
  };
  inline static const Names SOUND_CONTROLS = {
      "FLAGS /Q", "LINKER BLINKER @$F$", "LINKMAP PROG.MAP", "CLIPVER SUMMER87", "CLIPTEMP d:", "OBJDIR OBJ",
      "FEXT .PRG", "IEXT .H", "FPATH SRC", "IPATH INC", "LPATH LIB", "OUTPUT C:\\BIN\\APP.EXE",
      "/DEFINE X $KN$", "OBJALT OBJ2 SRC",
  };
  inline static const Names SINGLE_LINES = {
      "FILE MAIN",
      "FILE MAIN,UTIL",
      "FILE SRC\\A.PRG, B",
      "LFILE UTIL",
      "FILE " + std::string(300, 'F'),
      "FILE LONGNAME9.PRG",
      "OBJECT A,B.OBJ",
      "LIBRARY MYLIB,CLIPPER",
      "SEARCH X.LIB",
      "ALLOCATE MAIN",
      "SECTION",
      "SECTION INTO OV1",
      "SECTION INTO OV1 FILE A",
      "SECTION FILE MAIN",
      "SECTION INTO",
      "LINKER PLINK86 @$F$",
      "LINKER BLINKER @$F$ $<$",
      "LINKER LINK @$F$ $>$",
      "LINKER TLINK",
      "LINKER",
      "LINKMAP PROG.MAP /F",
      "LINKMAP",
      "OUTPUT C:\\BIN\\APP.EXE",
      "OUTPUT",
      "OBJDIR OBJ",
      "OBJDIR " + std::string(300, 'O'),
      "OBJALT OBJ SRC",
      "OBJALT OBJ2",
      "OBJALT",
      "FPATH SRC;C:\\WORK",
      "FPATH +LIB",
      "FPATH +",
      "IPATH INC",
      "OPATH OBJ",
      "LPATH LIB",
      "LDIR LIB",
      "FEXT .ASM",
      "FEXT .PRGXX",
      "IEXT .CH",
      "IEXT",
      "FLAGS /K- /S",
      "FLAGS /C /DX",
      "FLAGS /P",
      "CLIPVER SUMMER87",
      "CLIPVER summer87",
      "CLIPVER AUTUMN86",
      "CLIPVER",
      "CLIPTEMP d:",
      "CLIPTEMP",
      "PROCEDURE BUILD",
      "PROCEDURE",
      "RETURN",
      "/DEFINE X $KN$ value",
      "/DEFINE VER $=X$",
      "/DEFINE DEBUG",
      "/DEFINE LOOP $=LOOP$",
      "/DEFINE BIG " + std::string(300, 'b'),
      "/DEFINE",
      "/DEFINE =X",
      "/DEFINE ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
      "/UNDEF X",
      "/UNDEF",
      "/IFDEF X",
      "/ELSE",
      "/ELDEF X",
      "/ENDIF",
      "ENDEXT",
      "ENDCLP",
      "{ENDCLP",
      "}",
      "DOS echo",
      "INC MAIN.H",
      "EXT .ASM",
      "VERBOSE",
      "$=X$ passed",
      "* a comment",
      "# another",
      "",
      "   ",
      "\tFILE MAIN",
      "FILE\tMAIN",
  };
};

// The DOS side of a run: the batch file's copy lines copied, a TRELK.OUT
// written, as the real batch file would.
void act_as_batch_file(MemoryPlatform& p) {
  const auto* bat = p.file("TRELKPER.BAT");
  if (bat == nullptr) return;
  std::istringstream in(bat->contents);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Copy ", 0) != 0) continue;
    std::istringstream words(line.substr(5));
    std::string from, to;
    words >> from >> to;
    if (from.find("TKDUMM") != std::string::npos) continue;
    if (const auto* f = p.file(from)) {
      const std::string contents = f->contents;
      p.add_file(to, contents);
    }
  }
  p.add_file("TRELK.OUT", "output\r\n");
}

// The result of one generated run, as text for a failure message.
struct Sample {
  unsigned case_number = 0;
  Names args;
  std::string command_file;
};

std::string describe(const Sample& s) {
  std::string out = "case " + std::to_string(s.case_number) + " args:";
  for (const auto& a : s.args) out += " [" + a.substr(0, 60) + "]";
  return out;
}

// Which ways the generated runs ended, so that a generator gone dull shows.
struct Outcomes {
  int ran = 0, stopped_by_error = 0, nothing_needed = 0, listed = 0, line_messages = 0;
};

// One generated run and every check a run must pass. Answers the faults found.
Names run_one(unsigned case_number, Outcomes& seen) {
  Generator g(case_number);
  MemoryRun run;
  g.populate(run.os);
  g.environment(run.os);
  std::string shown_name, disk_name;
  Sample sample{case_number, g.command_line(shown_name, disk_name), ""};
  const int kind = g.below(3);  // a sound project, one with faults, or wild text
  sample.command_file = kind == 2 ? g.command_file() : g.sound_project(run.os, kind == 1);
  if (!disk_name.empty()) run.os.add_file(disk_name, sample.command_file, g.stamp());
  const bool interpreter_fails = g.chance(3);
  if (interpreter_fails) run.os.interpreter_result = -1;
  if (g.chance(3)) run.os.fail_create.push_back(g.pick(TEMPORARIES));
  const auto before = run.os.files;

  auto capture = run.os.on_run;
  run.os.on_run = [capture](MemoryPlatform& p) {
    capture(p);
    act_as_batch_file(p);
  };
  run.run(sample.args);

  Names faults;
  auto fault = [&](const std::string& what) { faults.push_back(describe(sample) + ": " + what); };
  if (run.status != 0 && run.status != 1) fault("exit status " + std::to_string(run.status));

  std::string upper_file = sample.command_file;
  for (char& c : upper_file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Macros can spell the P of a FLAGS line, so any FLAGS line may start the listing.
  const bool in_file_listing = upper_file.find("FLAGS") != std::string::npos;
  const ConsoleVerdict v = judge_console(run.os.console, shown_name.empty() ? "\x01" : shown_name, in_file_listing);
  for (const std::string& f : v.faults) fault(f);
  if (v.stopping && run.ran) fault("the batch file ran after an error was reported");
  if (v.no_interpreter != (run.ran && interpreter_fails)) fault("a failed interpreter start went unreported");
  if (run.ran && interpreter_fails && run.status != 1) fault("a failed interpreter start reported as success");
  seen.ran += run.ran ? 1 : 0;
  seen.stopped_by_error += v.stopping ? 1 : 0;
  seen.nothing_needed += v.nothing_needed ? 1 : 0;
  seen.listed += v.listing && !in_file_listing ? 1 : 0;
  seen.line_messages += run.os.console.find(shown_name + "(") != std::string::npos ? 1 : 0;
  if (run.status == 1 && v.messages == 0) fault("exit status 1 without a message");
  if (run.status == 0 && !run.ran && !v.nothing_needed && !v.listing)
    fault("exit status 0, yet nothing ran and nothing was said");
  if (run.ran && run.os.commands_run != Names{"TRELKPER"}) fault("the interpreter was not started once on TRELKPER");
  if (run.ran && run.bat.rfind("Echo off\r\n", 0) != 0) fault("batch file without its header");
  if (run.ran && (run.bat.size() < 2 || run.bat.compare(run.bat.size() - 2, 2, "\r\n") != 0))
    fault("batch file without a last line end");

  bool keep = false;
  const bool first_is_flag_text = sample.args[0][0] == '/' || sample.args[0][0] == '-';
  for (std::size_t i = first_is_flag_text ? 0 : 1; i < sample.args.size(); ++i) {
    std::string upper = sample.args[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper = upper.substr(0, upper.find('D'));  // a definition takes the rest of the text
    for (const char* form : {"!Z", "!-Z", "!+Z"})
      if (upper.find(form) != std::string::npos) keep = true;
  }
  for (const auto& [path, file] : before) {
    if (path == "TRELK.OUT") continue;
    auto it = run.os.files.find(path);
    if (it == run.os.files.end())
      fault("user file lost: " + path);
    else if (it->second.contents != file.contents || !(it->second.stamp == file.stamp))
      fault("user file changed: " + path);
  }
  for (const auto& [path, file] : run.os.files) {
    if (before.count(path) != 0 || path == "TRELK.OUT") continue;
    if (keep && KEPT_BY_KEEP_FLAG.count(path) != 0) continue;
    fault("left behind: " + path);
  }
  const std::set<std::string> own(TEMPORARIES.begin(), TEMPORARIES.end());
  for (const std::string& path : run.os.created)
    if (own.count(path) == 0) fault("created a file that is not a temporary: " + path);
  if (!faults.empty() && std::getenv("TRELK_FUZZ_VERBOSE") != nullptr)
  {
    std::string disk;
    for (const auto& [path, file] : before) disk += path + " " + std::to_string(file.stamp.date) + ":" +
                                                     std::to_string(file.stamp.time) + "\n";
    faults.push_back(describe(sample) + "\n--- disk ---\n" + disk + "--- command file ---\n" +
                     sample.command_file + "\n--- console ---\n" + run.os.console + "\n--- batch file ---\n" +
                     run.bat);
  }
  return faults;
}

// The generated runs. TRELK_FUZZ_RUNS and TRELK_FUZZ_FIRST widen the search
// for an ad-hoc session; the default keeps the suite quick.
TEST(Robustness, GeneratedCommandFilesKeepEveryInvariant) {
  unsigned runs = 2500, first = 1;
  if (const char* n = std::getenv("TRELK_FUZZ_RUNS")) runs = static_cast<unsigned>(std::strtoul(n, nullptr, 10));
  if (const char* s = std::getenv("TRELK_FUZZ_FIRST")) first = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  int reported = 0;
  Outcomes seen;
  for (unsigned case_number = first; case_number < first + runs; ++case_number) {
    for (const std::string& f : run_one(case_number, seen)) {
      ADD_FAILURE() << f;
      if (++reported > 40) return;  // one fault usually repeats across case numbers
    }
  }
  if (runs >= 1000) {
    // The mix must reach every ending, or the checks above prove little.
    EXPECT_GT(seen.ran, 0);
    EXPECT_GT(seen.stopped_by_error, 0);
    EXPECT_GT(seen.nothing_needed, 0);
    EXPECT_GT(seen.listed, 0);
    EXPECT_GT(seen.line_messages, 0);
  }
  std::printf("runs %u from case %u: batch file ran %d, stopped by an error %d, nothing needed %d, listed %d\n", runs,
              first, seen.ran, seen.stopped_by_error, seen.nothing_needed, seen.listed);
}

// TRELKCON on generated inputs, named in every way, with backups, results
// and temporaries already on the disk. Whatever happens, no byte of the
// input and no other file is lost: the input stands unchanged under its own
// name or under the backup name, and only the temporary may be replaced.
TEST(Robustness, ConverterNeverLosesAFile) {
  unsigned runs = 1500;
  if (const char* n = std::getenv("TRELK_FUZZ_RUNS")) runs = static_cast<unsigned>(std::strtoul(n, nullptr, 10));
  const Names inputs = {"OLD.TKL", "OLD.LNK", "OLD", "OLD.TK$", "OLD.TKX", "SUB\\OLD.TKL", "OLD."};
  int converted = 0, reported = 0;
  for (unsigned case_number = 1; case_number <= runs && reported <= 40; ++case_number) {
    Generator g(case_number);
    MemoryPlatform os;
    const std::string& named = g.pick(inputs);
    std::string text = g.command_file();
    if (g.chance(50)) text = "MAP = PROG.MAP /F\r\n  lib clipper\r\nPATH C:\\SRC\r\nLINKOPT /NOE\r\n" + text;
    const std::string input = named.find('.') == std::string::npos ? named + ".TKL" : named;
    const std::string stem = input.substr(0, input.rfind('.'));
    if (named != "OLD.") os.add_file(input, text);
    for (const char* ext : {".TKX", ".TKL", ".TK$"})
      if (g.chance(15)) os.add_file(stem + ext, "earlier " + std::string(ext));
    if (g.chance(5)) os.fail_create.push_back(stem + ".TK$");
    const auto before = os.files;
    Names args = {"trelkcon"};
    if (g.chance(95)) args.push_back(named);
    const int status = trelkcon::run_trelkcon(os, args);

    const std::string label = "case " + std::to_string(case_number) + " input " + (args.size() > 1 ? args[1] : "(none)");
    auto fault = [&](const std::string& what) {
      ADD_FAILURE() << label << ": " << what;
      ++reported;
    };
    if (status != 0 && status != 1) fault("exit status " + std::to_string(status));
    if (os.console.find('\0') != std::string::npos) fault("a NUL on the console");
    const std::string temporary = platform::MemoryPlatform::normalise(stem + ".TK$");
    const bool tkl_input = input.size() > 4 && input.compare(input.size() - 4, 4, ".TKL") == 0;
    const std::string backup = platform::MemoryPlatform::normalise(stem + ".TKX");
    for (const auto& [path, file] : before) {
      if (path == temporary && path != platform::MemoryPlatform::normalise(input)) continue;
      const auto* now = os.file(path);
      if (now != nullptr && now->contents == file.contents) continue;
      const bool moved_to_backup = tkl_input && path == platform::MemoryPlatform::normalise(input) &&
                                   os.file(backup) != nullptr && os.file(backup)->contents == file.contents &&
                                   before.count(backup) == 0;
      if (!moved_to_backup) fault("lost or changed: " + path);
    }
    if (status == 0) {
      ++converted;
      const bool made = std::find(os.created.begin(), os.created.end(), temporary) != os.created.end();
      if (made && os.exists(temporary)) fault("temporary left after a conversion");
    }
  }
  if (runs >= 1000) {
    EXPECT_GT(converted, 0);
  }
}

// A CLP member outside the current directory whose namesake lives here is
// refused by the scan. When another member takes the group to its copy pass,
// the refused name must not be copied in: the copy would overwrite the
// user's file and the clean-up would delete it.
TEST(Robustness, RefusedOutsideMemberIsNeitherCopiedNorDeleted) {
  struct Case {
    const char* label;
    std::string text;
    int refused_line;
  };
  const std::vector<Case> cases = {
      {"plain", "CLP APP\nFILE SRC\\X\nFILE OBJ\\B\nENDCLP\n", 3},
      {"block", "CLP APP\n{FILE SRC\\X,OBJ\\B\nINC B.H\n}\nENDCLP\n", 2},
      {"refused first", "CLP APP\nFILE OBJ\\B\nFILE SRC\\X\nENDCLP\n", 2},
  };
  for (const Case& c : cases) {
    MemoryRun run;
    run.os.add_file("B.PRG", "the user's own B");
    run.os.add_file("B.H", "");
    run.os.add_file("OBJ\\B.PRG", "another B");
    run.os.add_file("SRC\\X.PRG", "");
    run.os.add_file("PROJ.TKL", MemoryRun::crlf(c.text));
    run.run({"proj", "/C"});
    EXPECT_EQ(run.status, 1) << c.label;
    EXPECT_EQ(run.os.console, run_header() + "PROJ.TKL(" + std::to_string(c.refused_line) +
                                  "): Source file already exists in current directory.\n")
        << c.label;
    EXPECT_FALSE(run.ran) << c.label;
    ASSERT_TRUE(run.os.exists("B.PRG")) << c.label;
    EXPECT_EQ(run.os.file("B.PRG")->contents, "the user's own B") << c.label;
    EXPECT_EQ(std::count(run.os.removed.begin(), run.os.removed.end(), "B.PRG"), 0) << c.label;
    for (const std::string& name : TEMPORARIES) EXPECT_FALSE(run.os.exists(name)) << c.label << " " << name;
  }
}

// Runs a built program as an unprivileged user when the tests run as root,
// for whom permission bits stop nothing. None when that is not possible.
std::optional<trelk_e2e::RunResult> run_unprivileged(const trelk_e2e::Scratch& s, const std::string& program,
                                                     const Names& arguments) {
  if (::geteuid() != 0) return s.run_program(program, arguments);
  const std::string setpriv = "/usr/bin/setpriv";
  if (::access(setpriv.c_str(), X_OK) != 0) return std::nullopt;
  Names args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return s.run_program(setpriv, args);
}

// A directory the programs may read but not write: TRELK stops before it
// has made anything, TRELKCON before it has renamed anything.
TEST(Robustness, UnwritableCurrentDirectory) {
  trelk_e2e::Scratch s;
  s.write_text("TRELK.TKL", "FILE MAIN\n");
  s.write("MAIN.PRG", "");
  ::chmod(s.root.c_str(), 0711);
  ::chmod(s.work.c_str(), 0555);
  const auto trelk = run_unprivileged(s, TRELK_EXE, {"/C"});
  const auto trelkcon = run_unprivileged(s, TRELKCON_EXE, {"TRELK.TKL"});
  ::chmod(s.work.c_str(), 0755);
  if (!trelk || !trelkcon) GTEST_SKIP() << "running as root without a way to drop the privilege";
  EXPECT_EQ(trelk->status, 1);
  EXPECT_EQ(trelk->out, run_header() + "[TRELK] Unable to open temporary file TRELKPER.BAT\n");
  EXPECT_EQ(trelk->err, "");
  EXPECT_EQ(trelkcon->status, 1);
  EXPECT_NE(trelkcon->out.find("Unable to open temporary conversion file: TRELK.TK$."), std::string::npos)
      << trelkcon->out;
  EXPECT_EQ(trelkcon->err, "");
  EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "TRELK.TKL"}));
  EXPECT_EQ(s.read("TRELK.TKL"), trelk_e2e::crlf("FILE MAIN\n"));
  EXPECT_TRUE(s.interpreter_calls().empty());
}

// A command file that is a directory or is missing: one clear line, exit
// status 1, nothing made or removed.
TEST(Robustness, CommandFileThatCannotBeRead) {
  struct Case {
    const char* label;
    Names args;
    const char* directory;  // made under the name, or none
    std::string trelk_line, trelkcon_line;
  };
  const std::vector<Case> cases = {
      {"default is a directory", {}, "TRELK.TKL", "[TRELK] Command file .\\TRELK.TKL not found.\n",
       "Unable to open command file: .\\TRELK.TKL\n"},
      {"named is a directory", {"proj"}, "PROJ.TKL", "[TRELK] Command file PROJ.TKL not found.\n",
       "Unable to open command file: PROJ.TKL\n"},
      {"missing", {"gone.mak"}, nullptr, "[TRELK] Command file GONE.MAK not found.\n",
       "Unable to open command file: GONE.MAK\n"},
  };
  for (const Case& c : cases) {
    trelk_e2e::Scratch s;
    s.write("MAIN.PRG", "");
    if (c.directory != nullptr) std::filesystem::create_directories(s.work / c.directory);
    Names trelk_args = c.args.empty() ? Names{"/C"} : c.args;
    Names trelkcon_args = c.args.empty() ? Names{"/x"} : c.args;
    const auto trelk = s.run(trelk_args);
    const auto trelkcon = s.run_converter(trelkcon_args);
    EXPECT_EQ(trelk.status, 1) << c.label;
    EXPECT_EQ(trelk.out, run_header() + c.trelk_line) << c.label;
    EXPECT_EQ(trelk.err, "") << c.label;
    EXPECT_EQ(trelkcon.status, 1) << c.label;
    EXPECT_NE(trelkcon.out.find(c.trelkcon_line), std::string::npos) << c.label << trelkcon.out;
    EXPECT_EQ(trelkcon.err, "") << c.label;
    EXPECT_EQ(s.files(), Names{"MAIN.PRG"}) << c.label;
    if (c.directory != nullptr) {
      EXPECT_TRUE(std::filesystem::is_directory(s.work / c.directory)) << c.label;
    }
  }
}

// Megabytes of binary data (no Ctrl-Z, which would end the file early):
// TRELK reports line by line and builds nothing; TRELKCON converts, keeps
// the original byte for byte, and writes no NUL into the result.
TEST(Robustness, MegabytesOfBinaryData) {
  std::mt19937 rng(20260101);
  std::string binary(2 * 1024 * 1024, '\0');
  for (char& c : binary) {
    c = static_cast<char>(rng() & 0xFF);
    if (c == '\x1a') c = 'x';
  }
  trelk_e2e::Scratch s;
  s.write("TRELK.TKL", binary);
  s.write("MAIN.PRG", "");
  const auto trelk = s.run({"/C"});
  EXPECT_EQ(trelk.status, 1);
  EXPECT_EQ(trelk.err, "");
  const ConsoleVerdict v = judge_console(trelk.out, ".\\TRELK.TKL", false);
  EXPECT_TRUE(v.faults.empty()) << v.faults.front();
  EXPECT_GT(v.messages, 1000);
  EXPECT_TRUE(s.interpreter_calls().empty());
  EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "TRELK.TKL"}));
  EXPECT_EQ(s.read("TRELK.TKL"), binary);

  const auto trelkcon = s.run_converter({"TRELK.TKL"});
  EXPECT_EQ(trelkcon.status, 0);
  EXPECT_EQ(trelkcon.err, "");
  EXPECT_EQ(s.read("TRELK.TKX"), binary);
  const auto converted = s.read("TRELK.TKL");
  ASSERT_TRUE(converted.has_value());
  EXPECT_EQ(converted->find('\0'), std::string::npos);
  EXPECT_EQ(s.files(), (Names{"MAIN.PRG", "TRELK.TKL", "TRELK.TKX"}));
}

}  // namespace
