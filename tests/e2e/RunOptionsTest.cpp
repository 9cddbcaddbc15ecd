// --dry-run and --explain through the built program: what a run would do and
// why, without doing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"

namespace {

namespace fs = std::filesystem;
using trelk_e2e::Scratch;

// Every file under work with its bytes and last write: what "changes no file" compares.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const Scratch& s) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
  for (const std::string& name : s.files())
    out[name] = {s.read(name).value_or(""), fs::last_write_time(s.work / name)};
  return out;
}

// The batch file as the interpreter would read it, with line feeds.
std::string lf(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return out;
}

// A project of three sources in OBJ: A's object is missing, B's is older than
// B, C's is up to date (as is the object of a CLP group GRP); an earlier run
// left TRELK.OUT and its error marker.
struct DryProject : Scratch {
  explicit DryProject(const std::string& command_file = "PROJ.TKL") {
    write_text(command_file, "LINKER LNK @$F$\nOBJDIR OBJ\nFILE A,B\n{FILE C\nINC DEFS.CH\n}\n");
    for (const char* name : {"A.PRG", "B.PRG", "C.PRG", "DEFS.CH"}) {
      write(name, "source\n");
      set_age(name, 10);
    }
    write("OBJ/B.OBJ", "old object\n");
    set_age("OBJ/B.OBJ", 20);
    write("OBJ/C.OBJ", "good object\n");
    set_age("OBJ/C.OBJ", 5);
    write("OBJ/GRP.OBJ", "group object\n");
    set_age("OBJ/GRP.OBJ", 5);
    write("TRELK.OUT", "messages of the earlier run\n");
    write("TKDUMMY.TK$", "dummy file\n");
  }
};

// C's include file made newer than C's object (C itself is older).
void set_age_of_include(DryProject& p) { p.set_age("DEFS.CH", 1); }

TEST(DryRun, PrintsTheBatchFileARunWouldRunAndChangesNoFile) {
  struct Case {
    const char* label;
    std::vector<std::string> dry;   // the dry run's arguments
    std::vector<std::string> real;  // the same run for real
    const char* command_file;
    const char* text;  // the command file's text, or null for the project's own
  };
  const std::vector<Case> cases = {
      {"option last", {"proj", "--dry-run"}, {"proj"}, "PROJ.TKL", nullptr},
      {"option first", {"--dry-run", "proj"}, {"proj"}, "PROJ.TKL", nullptr},
      {"between the flags", {"proj", "/C", "--dry-run", "/K-"}, {"proj", "/C", "/K-"}, "PROJ.TKL", nullptr},
      {"default command file, option alone", {"--dry-run"}, {"/K"}, "TRELK.TKL", nullptr},
      {"default command file and a procedure", {"/C", "--dry-run", "x"}, {"/C", "x"}, "TRELK.TKL",
       "FILE B\nPROCEDURE X\nLINKER LNK @$F$\nOBJDIR OBJ\nFILE A\nRETURN\n"},
  };
  for (const Case& c : cases) {
    DryProject p(c.command_file);
    if (c.text) p.write_text(c.command_file, c.text);
    const auto before = snapshot(p);
    const auto dry = p.run(c.dry);
    EXPECT_EQ(dry.status, 0) << c.label << "\n" << dry.out << dry.err;
    EXPECT_TRUE(p.interpreter_calls().empty()) << c.label;
    EXPECT_EQ(snapshot(p), before) << c.label << ": a dry run changed a file";

    const auto real = p.run(c.real);
    ASSERT_EQ(p.interpreter_calls().size(), 1u) << c.label << "\n" << real.out << real.err;
    const std::string batch = lf(p.kept("TRELKPER.BAT").value_or("(none)"));
    ASSERT_GE(dry.out.size(), batch.size()) << c.label << "\n" << dry.out;
    EXPECT_EQ(dry.out.substr(dry.out.size() - batch.size()), batch) << c.label << "\n" << dry.out;
    EXPECT_EQ(dry.out.find("Echo off"), dry.out.size() - batch.size()) << c.label;
  }
}

TEST(DryRun, ErrorsAndNothingToRun) {
  struct Case {
    const char* label;
    const char* command_file;
    std::vector<std::string> args;
    int status;
    const char* said;  // a text the run prints
  };
  const std::vector<Case> cases = {
      {"a source not found", "FILE A,NOSUCH\n", {"proj", "--dry-run"}, 1, "File NOSUCH.PRG not found."},
      {"no source listed", "OBJDIR OBJ\n", {"proj", "--dry-run"}, 1, "No source files listed"},
      {"up to date, no link", "OBJDIR OBJ\nFILE C\n", {"proj", "/K-", "--dry-run"}, 0, "Nothing needed compiling."},
      {"missing command file", "", {"none", "--dry-run"}, 1, "Command file NONE.TKL not found."},
  };
  for (const Case& c : cases) {
    DryProject p;
    p.write_text("PROJ.TKL", c.command_file);
    const auto before = snapshot(p);
    const auto r = p.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << c.label << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("Echo off"), std::string::npos) << c.label << "\n" << r.out;
    EXPECT_TRUE(p.interpreter_calls().empty()) << c.label;
    EXPECT_EQ(snapshot(p), before) << c.label;
  }
}

// --explain names each source a run compiles and the cause, on standard
// error; the console is as without it.
TEST(Explain, SaysWhyEachSourceIsCompiled) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* command_file;  // null: the project's own
    std::string err;
    const char* program = "A.EXE";  // what the link makes
  };
  const std::string head = "[TRELK] ";
  const std::vector<Case> cases = {
      {"each cause", {"proj", "--explain"}, nullptr,
       head + "A.PRG is compiled: the object OBJ\\A.OBJ is missing.\n" +
       head + "B.PRG is compiled: the source is newer than the object OBJ\\B.OBJ.\n" +
       head + "C.PRG is compiled: the include file DEFS.CH is newer than the object OBJ\\C.OBJ.\n"},
      {"forced", {"proj", "/C", "--explain"}, nullptr,
       head + "A.PRG is compiled: /C forces every source.\n" + head + "B.PRG is compiled: /C forces every source.\n" +
       head + "C.PRG is compiled: /C forces every source.\n"},
      {"with a dry run", {"proj", "--dry-run", "--explain"}, nullptr,
       head + "A.PRG is compiled: the object OBJ\\A.OBJ is missing.\n" +
       head + "B.PRG is compiled: the source is newer than the object OBJ\\B.OBJ.\n" +
       head + "C.PRG is compiled: the include file DEFS.CH is newer than the object OBJ\\C.OBJ.\n"},
      {"a CLP group by its first member out of date", {"proj", "--explain"},
       "LINKER LNK @$F$\nOBJDIR OBJ\nCLP GRP\n{FILE C\nINC DEFS.CH\n}\nFILE A\nENDCLP\n",
       head + "GRP.CLP is compiled: for its member C.PRG, the include file DEFS.CH is newer than the object OBJ\\GRP.OBJ.\n",
       "GRP.EXE"},
      {"nothing out of date", {"proj", "--explain"}, "LINKER LNK @$F$\nOBJDIR OBJ\nFILE C\n", "", "C.EXE"},
      {"without the option", {"proj"}, nullptr, ""},
  };
  for (const Case& c : cases) {
    DryProject p;
    set_age_of_include(p);
    if (c.command_file) p.write_text("PROJ.TKL", c.command_file);
    p.env["TRELK_LINK_WRITES"] = c.program;
    const auto r = p.run(c.args);
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, c.err) << c.label;
    EXPECT_EQ(r.out.find("is compiled"), std::string::npos) << c.label << "\n" << r.out;
  }
}

}  // namespace
