#pragma once
// Driver: the command line, the open streams and the temporaries to remove.
#include <memory>
#include <string>
#include <vector>

#include "platform/CreationWatch.h"
#include "platform/Platform.h"

namespace trelk {

// The command line as given, the streams of the run and what the clean-up must remove.
struct RunSetup {
  std::vector<std::string> args;  // args[0] is the program; arguments from 1
  std::string command_file_name = ".\\TRELK.TKL";
  std::string procedure_name;
  int first_flag_arg = 1;  // index in args of the first flag text
  std::unique_ptr<platform::TextReader> input_stream;
  std::unique_ptr<platform::TextWriter> batch_stream;
  std::unique_ptr<platform::TextWriter> link_stream;
  // What the clean-up must remove.
  bool batch_created = false;
  bool marker_created = false;
  bool link_created = false;
  // --dry-run: plan and show the batch file, run nothing, change no file.
  bool dry_run = false;
  // --explain: say why each source is compiled.
  bool explain = false;
  // The journal: an earlier run's record was found; this run wrote its own.
  bool journal_found = false;
  bool journal_begun = false;
  // The steps' lines of an earlier run were there (a cut may leave them behind their record).
  bool journal_steps_found = false;
  // A finished step's line vouched for an object the record distrusted: the
  // record is changed even by a run that compiles nothing.
  bool journal_proved = false;
  // A line of the journal could not be written while the batch file ran
  // (said): it costs compiles, never trust, but the run is not a clean one.
  bool journal_failed = false;
  std::vector<std::string> temporaries_left;  // the clean-up could not remove these (said)
  // The error marker's watch, stopped when the batch file ended; it goes
  // with the state, after the clean-up, by when the system has let go of it.
  std::unique_ptr<platform::CreationWatch> ended_watch;
  std::string source_ext = ".PRG";  // FEXT
  std::string include_ext = ".H";   // IEXT
};

}  // namespace trelk
