#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "trelkcon/Converter.h"

namespace {

const std::string kBanner =
    "TRELKCON  v4.1,  04/26/90  the TRELK developers.  TRELK script file conversion utility.\n";
// Unlike kBanner this has no line end, so the expected texts below add it.
const std::string kConverting = "[TRELKCON] Converting file to TRELK v4.1 command file format...";

// Converts one input file on the in-memory disk and gives the result file.
std::string convert_text(const std::string& input) {
  // A new disk for each call keeps one case's PROG.TKL from blocking or feeding the next.
  platform::MemoryPlatform os;
  os.add_file("PROG.LNK", input);
  int status = trelkcon::run_trelkcon(os, {"trelkcon", "prog.lnk"});
  // ASSERT_EQ cannot be used in a function that returns a value, so a bad status is recorded and
  // the run goes on.
  EXPECT_EQ(status, 0);
  const auto* result = os.file("PROG.TKL");
  return result ? result->contents : "<no result>";
}

TEST(TrelkconLines, EachLineConvertsByItsFirstWord) {
  struct Case {
    std::string in, out;
  };
  // "FILE " and 248 letters make 253 characters, exactly one read; the tail adds 4 + 43, giving
  // the 300 of the long case.
  const std::string filler(248, 'a');
  const std::string tail = "lib " + std::string(43, 'b');
  const Case cases[] = {
      {"MAP = PROG.MAP /F", "LINKMAP PROG.MAP /F"},
      {"map prog", "LINKMAP prog"},
      {"MAP=x.map", "LINKMAP"},  // no blank: the word has no rest
      {"MAPFILE out.map", "LINKMAP out.map"},
      {"   Map =   a.map", "   LINKMAP a.map"},
      {"MAP x=y", "LINKMAP y"},
      {"MAP", "LINKMAP"},
      {"MAP ", "LINKMAP "},
      {"MA x", "MA x"},
      {"PATH C:\\SRC;D:\\SRC", "FPATH C:\\SRC;D:\\SRC"},
      {"path", "FPATH"},
      {"PATHS x", "PATHS x"},
      {"lib clipper", "LIBRARY clipper"},
      {"  LIB  a  b ", "  LIBRARY  a  b "},
      {"LIBRARY x", "LIBRARY x"},
      {"LINKOPT /NOE", ""},
      {"    linkopt", ""},
      {"FILE a,b", "FILE a,b"},
      {"* comment MAP", "* comment MAP"},
      {"", ""},
      {"   ", "   "},
      {"\tMAP x", "\tMAP x"},  // only the blank 0x20 counts as a blank
      {"FILE x\r", "FILE x\r"},
      // A 300-character line is read as 253 characters and then the rest,
      // each converted as a line of its own.
      {"FILE " + filler + tail, "FILE " + filler + "\r\nLIBRARY " + std::string(43, 'b')},
      // A NUL ends the line's text, as in a C string.
      {std::string("MAP\0=junk", 9), "LINKMAP"},
      {std::string("FILE a\0b c", 10), "FILE a"},
  };
  // The NUL cases give their length (9 and 10), since a plain literal would stop at the NUL and
  // lose the part under test.
  for (const auto& c : cases) EXPECT_EQ(convert_text(c.in + "\r\n"), c.out + "\r\n") << c.in;
}

TEST(TrelkconLines, FileEndsAndLineEnds) {
  struct Case {
    std::string name, in, out;
  };
  const std::string full(253, 'x');
  const Case cases[] = {
      {"last line without line end is converted", "FILE a\r\nLIB x", "FILE a\r\nLIBRARY x\r\n"},
      {"only line without line end", "MAP x", "LINKMAP x\r\n"},
      {"empty file", "", ""},
      {"Ctrl-Z ends the file", "lib a\r\n\x1alib b\r\n", "LIBRARY a\r\n"},
      {"bare line feeds", "path a\nlib b\n", "FPATH a\r\nLIBRARY b\r\n"},
      {"empty lines stay", "\r\n\r\nFILE a\r\n", "\r\n\r\nFILE a\r\n"},
      // A full 253-character read ends before the end of the file is met.
      {"full read at the end", full, full + "\r\n"},
      {"253 characters then the line end", full + "\r\nlib a\r\n", full + "\r\n\r\nLIBRARY a\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_text(c.in), c.out) << c.name;
}

TEST(TrelkconRun, TklInputIsKeptAsTkxAndTheResultTakesItsName) {
  platform::MemoryPlatform os;
  os.add_file("OLD.TKL", "MAP = a.map\r\nFILE main\r\n");
  EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "old"}), 0);
  EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                            "[TRELKCON] Original file OLD.TKL renamed to OLD.TKX\n"
                            "[TRELKCON] Conversion complete in file OLD.TKL\n");
  // Just the backup and the result: the temporary file must be gone.
  ASSERT_EQ(os.files.size(), 2u);
  EXPECT_EQ(os.file("OLD.TKX")->contents, "MAP = a.map\r\nFILE main\r\n");
  EXPECT_EQ(os.file("OLD.TKL")->contents, "LINKMAP a.map\r\nFILE main\r\n");
}

TEST(TrelkconRun, SwitchArgumentConvertsTheDefaultFile) {
  for (const char* arg : {"/x", "-P", "/!"}) {
    platform::MemoryPlatform os;
    // The converter asks for .\TRELK.TKL, so the disk has to treat both spellings as one file.
    os.add_file("TRELK.TKL", "lib a\r\n");
    EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", arg, "ignored.lnk"}), 0) << arg;
    EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                              "[TRELKCON] Original file .\\TRELK.TKL renamed to .\\TRELK.TKX\n"
                              "[TRELKCON] Conversion complete in file .\\TRELK.TKL\n")
        << arg;
    ASSERT_TRUE(os.file("TRELK.TKL")) << arg;
    EXPECT_EQ(os.file("TRELK.TKL")->contents, "LIBRARY a\r\n");
  }
}

// The .SCR original is not in the way of the .TKL result, so it keeps its name and no rename is
// announced.
TEST(TrelkconRun, InputNameIsUpperCasedAndKeepsItsDirectoryAndDrive) {
  platform::MemoryPlatform os;
  os.add_file("C:\\WORK\\APP.SCR", "path x\r\n");
  EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "c:\\work\\app.scr"}), 0);
  EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\n" +
                            "[TRELKCON] Conversion complete in file C:\\WORK\\APP.TKL\n");
  EXPECT_EQ(os.file("C:\\WORK\\APP.TKL")->contents, "FPATH x\r\n");
  EXPECT_EQ(os.file("C:\\WORK\\APP.SCR")->contents, "path x\r\n");
}

TEST(TrelkconRun, TemporaryFileThatCannotBeCreated) {
  platform::MemoryPlatform os;
  os.add_file("OLD.TKL", "lib a\r\n");
  os.fail_create.push_back("OLD.TK$");
  EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "old.tkl"}), 1);
  EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\nUnable to open temporary conversion file: OLD.TK$.\n");
  // The failure comes before any rename, so the input is the one file left.
  EXPECT_TRUE(os.created.empty());
  EXPECT_EQ(os.files.size(), 1u);
}

// The temporary name derived from this input is the input itself; creating it would empty the file
// being read.
TEST(TrelkconRun, InputNamedLikeTheTemporaryFileIsNotTruncated) {
  platform::MemoryPlatform os;
  os.add_file("OLD.TK$", "lib a\r\n");
  EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "old.tk$"}), 1);
  EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\nUnable to open temporary conversion file: OLD.TK$.\n");
  EXPECT_EQ(os.file("OLD.TK$")->contents, "lib a\r\n");
  EXPECT_EQ(os.files.size(), 1u);
}

// A disk whose writes are lost: close() reports the failure.
class FullDisk : public platform::MemoryPlatform {
 public:
  std::unique_ptr<platform::TextWriter> create(std::string_view dos_path) override {
    // The base class still decides whether the name can be created; its writer is dropped at once
    // and replaced by the losing one.
    if (!MemoryPlatform::create(dos_path)) return nullptr;
    return std::make_unique<LostWriter>();
  }

 private:
  struct LostWriter : platform::TextWriter {
    // write_raw returns nothing, so a lost write can show only here.
    bool close() override { return false; }
    void write_raw(std::string_view) override {}
  };
};

TEST(TrelkconRun, LostWritesAreNotReportedAsAConversion) {
  FullDisk os;
  os.add_file("OLD.TKL", "lib a\r\n");
  EXPECT_EQ(trelkcon::run_trelkcon(os, {"trelkcon", "OLD"}), 1);
  EXPECT_EQ(os.console, "\n\n" + kBanner + "\n" + kConverting + "\nUnable to write temporary conversion file: OLD.TK$.\n");
  EXPECT_EQ(os.file("OLD.TKL")->contents, "lib a\r\n");
  // The original may be renamed only after the temporary file has closed without error.
  EXPECT_FALSE(os.exists("OLD.TKX"));
}

}  // namespace
