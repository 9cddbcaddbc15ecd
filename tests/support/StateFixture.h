#pragma once
// A run's state on the in-memory DOS, for tests that drive one subsystem
// directly rather than a whole run:
//
//   trelk_test::StateFixture f;          // or derive a test fixture from it
//   f.open_streams();                    // TRELKPER.BAT and TRELKPER.LNK
//   f.open_input("CMD.TKL", crlf("FILE A\n"));
//   f.feed(1);                           // line 1 read as the pass reads it
//   EXPECT_EQ(f.bat(), crlf("..."));
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/MemoryPlatform.h"
#include "tests/support/MemoryRun.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"

namespace trelk_test {

// Turns "\n" into CR LF, as DOS text files are stored.
inline std::string crlf(const std::string& text) { return MemoryRun::crlf(text); }

// The lines each closed by CR LF, as a text file stores them.
inline std::string crlf_file(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A MemoryPlatform that also records the order of its directory searches.
struct RecordingPlatform : platform::MemoryPlatform {
  std::vector<std::string> lookups;  // every find_first path, as asked

  std::optional<platform::FileStamp> find_first(std::string_view dos_path) override {
    lookups.emplace_back(dos_path);
    return MemoryPlatform::find_first(dos_path);
  }
};

// A RunState over its own in-memory disk (Os: MemoryPlatform or one derived from it).
template <class Os>
struct BasicStateFixture {
  Os os;
  trelk::RunState rs{os};

  // Opens the batch file for the handlers to write to.
  void open_batch() { rs.run.batch_stream = os.create("TRELKPER.BAT"); }
  // Opens the link file likewise.
  void open_link() { rs.run.link_stream = os.create("TRELKPER.LNK"); }
  // Opens both, as the run does before the interpretation pass.
  void open_streams() {
    open_batch();
    open_link();
  }

  // Stands in the interpretation pass, the control phase closed for Summer'87.
  void close_control_phase() {
    rs.line.pass = 2;
    rs.diag.control_phase = false;
    rs.planner.clipper_single_module = rs.planner.clipper_accepts_o = rs.planner.clipper_accepts_q = rs.planner.clipper_accepts_t = true;
  }

  // Stores the bytes as a file and makes it the input stream.
  void open_input(const std::string& path, const std::string& bytes) {
    os.add_file(path, bytes);
    rs.run.input_stream = os.open_read(path);
  }

  // Reads n command lines from the start, as the interpretation pass reads them.
  void feed(int n) {
    rs.diag.line_number = 0;
    for (int i = 0; i < n; ++i) trelk::next_command_line(rs);
  }

  // A file's bytes as stored (CR LF), or "<missing>".
  std::string text(const std::string& path) const {
    const auto* f = os.file(path);
    return f ? f->contents : "<missing>";
  }
  // The batch file as it stands.
  std::string bat() const { return text("TRELKPER.BAT"); }
  // The link file as it stands.
  std::string lnk() const { return text("TRELKPER.LNK"); }
};

// The usual case: a plain in-memory disk.
using StateFixture = BasicStateFixture<platform::MemoryPlatform>;

}  // namespace trelk_test
