#include "trelk/driver/RunSequence.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLineWord.h"
#include "platform/DosPath.h"
#include "platform/JobCount.h"
#include "platform/OwnFileNames.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/driver/BuildJournal.h"
#include "trelk/driver/FailureWatch.h"
#include "trelk/driver/FinishedSteps.h"
#include "trelk/driver/ObjectDirectories.h"
#include "trelk/driver/RunOptions.h"
#include "trelk/driver/StepOutcomes.h"
#include "trelk/driver/Trailer.h"
#include "trelk/help/HelpScreens.h"
#include "trelk/interpreter/CommandDispatch.h"
#include "trelk/planner/FileLocator.h"
#include "trelk/planner/LinkFile.h"
#include "trelk/preprocessor/Preprocessor.h"

namespace trelk {

namespace {

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_REPORTED = 1;
// The batch file ran and a compile step raised the error marker, or the link failed.
constexpr int EXIT_BUILD_FAILED = 2;

// An argument that holds flags (or a help request) rather than a name.
bool is_switch(std::string_view argument) {
  return !argument.empty() && (argument.front() == '/' || argument.front() == '-');
}

// The first argument names the command file unless it is a flag text; a
// host absolute path (/home/me/app.tkl) is a file name, never flag letters.
bool first_is_switch(RunState& rs) {
  if (rs.run.args.size() < 2) return false;
  const std::string_view first = rs.run.args[1];
  return is_switch(first) && !platform::is_host_absolute_path(rs.os, first);
}

// Help requests end the run before anything is opened. True when one was served.
bool serve_help(RunState& rs) {
  // "trelk --dry-run" alone is a run of the default command file, not a bare "trelk".
  if (rs.run.args.size() < 2 && (rs.run.dry_run || rs.run.explain)) return false;
  if (rs.run.args.size() < 2) {
    show_usage(rs.os);
    return true;
  }
  const std::string_view first = rs.run.args[1];
  if (!first_is_switch(rs)) return false;
  if (first.size() < 2) {
    show_usage(rs.os);
    return true;
  }
  if (first[1] == '?') {
    show_help(rs.os, first.substr(2));
    return true;
  }
  return false;
}

// The command file, the procedure name and where the flag texts begin.
// "trelk /C build" means the procedure BUILD of the default command file,
// with /C: the word is taken out of the argument list, so that the later
// passes over the flag texts never read it as flag letters.
void take_positional_arguments(RunState& rs) {
  rs.run.first_flag_arg = 1;
  rs.run.procedure_name.clear();
  if (rs.run.args.size() < 2) return;
  if (first_is_switch(rs)) {
    if (rs.run.args.size() > 2 && !is_switch(rs.run.args[2])) {
      rs.run.procedure_name = platform::dos_upper(rs.run.args[2]).substr(0, MAX_TEXT);
      rs.run.args.erase(rs.run.args.begin() + 2);
    }
    return;
  }
  platform::PathParts parts = platform::split_path(platform::dos_upper(rs.run.args[1]));
  if (parts.extension.empty()) parts.extension = ".TKL";
  rs.run.command_file_name = platform::join_path(parts).substr(0, MAX_TEXT);
  rs.run.first_flag_arg = 2;
  if (rs.run.args.size() > 2 && !is_switch(rs.run.args[2])) {
    rs.run.procedure_name = platform::dos_upper(rs.run.args[2]).substr(0, MAX_TEXT);
    rs.run.first_flag_arg = 3;
  }
}

// Closes a finished output file; a file whose data could not all be stored
// must not be run or handed to the linker.
void close_checked(RunState& rs, std::unique_ptr<platform::TextWriter>& stream, std::string_view name) {
  if (!stream) return;
  const bool stored = stream->close();
  const std::string reason = stream->failure_reason();
  stream.reset();
  if (!stored) {
    emit_message(rs, 0, compose("Internal error: Unable to write temporary file %s", {name}));
    emit_reason(rs, reason);
    rs.diag.error_flag = true;
  }
}

// Streams a pass may have left open; each is closed before its file is
// deleted, and data lost on the way is said even so.
void close_leftover_streams(RunState& rs) {
  rs.run.input_stream.reset();
  close_checked(rs, rs.cond.preprocessed_stream, "TRELKPER.TK$");
  close_checked(rs, rs.clp.work_stream, "TRELKPER.CLP");
  close_checked(rs, rs.run.batch_stream, "TRELKPER.BAT");
  close_checked(rs, rs.run.link_stream, "TRELKPER.LNK");
}

// Creates the three temporary files. False when one could not be made (it
// has been reported, and what must be removed has been removed).
bool create_temporaries(RunState& rs) {
  rs.run.batch_stream = rs.os.create(".\\TRELKPER.BAT");
  if (!rs.run.batch_stream) {
    emit_message(rs, 0, "Unable to open temporary file TRELKPER.BAT");
    rs.run.input_stream.reset();
    return false;
  }
  rs.run.batch_created = true;
  rs.run.batch_stream->write("Echo off\n");

  std::unique_ptr<platform::TextWriter> marker = rs.os.create(".\\TKDUMM.TK$");
  if (!marker) {
    emit_message(rs, 0, "Unable to open temporary file TKDUMM.TK$");
    close_leftover_streams(rs);
    clean_up_temporaries(rs);
    return false;
  }
  rs.run.marker_created = true;
  marker->write("dummy file\n");
  if (!marker->close()) {
    emit_message(rs, 0, "Internal error: Unable to write temporary file TKDUMM.TK$");
    emit_reason(rs, marker->failure_reason());
    close_leftover_streams(rs);
    clean_up_temporaries(rs);
    return false;
  }

  rs.run.link_stream = rs.os.create(".\\TRELKPER.LNK");
  if (!rs.run.link_stream) {
    emit_message(rs, 0, "Unable to open temporary file TRELKPER.LNK");
    close_leftover_streams(rs);
    clean_up_temporaries(rs);
    return false;
  }
  rs.run.link_created = true;
  return true;
}

// The exit status of a run an interrupt stopped: 128 + the signal, as a
// shell reports a program the signal ended.
int interrupted_status(int sig) { return 128 + sig; }

// Whether a failed step's marker can appear: a directory of its name, or a
// disk that takes no new file, would hide every failed compile step, and
// the build would pass. Tried by making it once, before the watch starts.
bool marker_can_appear(RunState& rs) {
  std::unique_ptr<platform::TextWriter> probe = rs.os.create(".\\TKDUMMY.TK$");
  const bool made = probe && probe->close();
  const bool opened = probe != nullptr;
  probe.reset();
  if (!made) emit_message(rs, 0, "Unable to make the error marker TKDUMMY.TK$: a failed compile step would not show; nothing was run.");
  if (!opened || rs.os.remove(".\\TKDUMMY.TK$") || !rs.os.find_first(".\\TKDUMMY.TK$")) return made;
  emit_message(rs, 0, "Unable to remove temporary file TKDUMMY.TK$");
  return false;
}

// Decides from what interpretation left whether the batch file runs, and
// runs it. Answers the exit status; failed gets the objects whose steps
// failed or may not have finished, for the journal.
int decide_outcome(RunState& rs, std::vector<std::string>& failed) {
  if (rs.diag.error_flag) return EXIT_REPORTED;
  if (rs.flags.list_procedures) return EXIT_CLEAN;
  if (!rs.line.procedure_found) {
    emit_message(rs, 0, compose("%s %s not found.", {"PROCEDURE", rs.run.procedure_name}));
    return EXIT_REPORTED;
  }
  if (rs.planner.source_count == 0) {
    emit_message(rs, 0, "No source files listed in the command file.");
    return EXIT_REPORTED;
  }
  if (!rs.planner.compile_needed) {
    rs.os.print("Nothing needed compiling.\n");
    if (!rs.flags.link_objects || rs.flags.syntax_only) return EXIT_CLEAN;
  }
  write_trailer(rs);
  close_checked(rs, rs.run.batch_stream, "TRELKPER.BAT");
  if (rs.diag.error_flag) return EXIT_REPORTED;
  explain_compiles(rs);
  if (rs.run.dry_run) return show_planned_batch(rs) ? EXIT_CLEAN : EXIT_REPORTED;
  if (!make_object_directories(rs)) return EXIT_REPORTED;
  if (rs.os.interrupt_signal() != 0) return interrupted_status(rs.os.interrupt_signal());
  if (rs.planner.compile_needed && !marker_can_appear(rs)) return EXIT_REPORTED;
  // The journal names what the run is about to make before any of it is
  // touched: a run cut short at any instant leaves nothing the next one trusts.
  if (rs.planner.compile_needed && !BuildJournal::begin(rs)) return EXIT_REPORTED;
  // And each step that finishes well is recorded the moment it does.
  FinishedSteps finished(rs);
  if (!finished.open()) return EXIT_REPORTED;
  std::vector<std::optional<platform::FileStamp>> before;
  before.reserve(rs.step.objects.size());
  // As planned: the planner has asked for most of these stamps already.
  for (const auto& object : rs.step.objects) before.push_back(stamp_of(rs, object.path));
  FailureWatch failures(rs);
  rs.os.set_compile_steps(rs.step.written);
  rs.os.set_step_sink(finished.sink());
  const int exit_code = rs.os.run_interpreter("TRELKPER");
  rs.os.set_step_sink(nullptr);
  if (!finished.close()) rs.run.journal_failed = true;
  const platform::StepReports reports = rs.os.step_reports();
  const bool told = steps_told(rs, reports);
  if (const int sig = rs.os.interrupt_signal(); sig != 0) {
    if (told) {
      failed = remove_objects_cut_short(rs, reports, before);
    } else {
      // Which step the interrupt cut short, and whether its object is whole,
      // cannot be told: none is removed, none is trusted.
      failed = objects_of_every_step(rs);
      if (!failed.empty())
        emit_message(rs, 0, "The objects of the interrupted run are not trusted: the next run compiles their sources again.");
    }
    // The batch file never reached its last line: its marker goes with the rest.
    rs.os.remove("TKDUMMY.TK$");
    return interrupted_status(sig);
  }
  if (exit_code == -1) {
    // Nothing ran: the objects are as they were.
    emit_message(rs, 0, "Internal error: Unable to load COMMAND.COM");
    return EXIT_REPORTED;
  }
  std::optional<bool> steps_raised;
  if (told) {
    steps_raised = false;
    for (const platform::StepReport& report : reports) steps_raised = *steps_raised || report.raised_marker;
  }
  const bool build_failed = failures.build_failed(exit_code, steps_raised);
  if (told) {
    failed = objects_of_failed_steps(rs, reports, failures.compile_failed());
    if (ended_before_its_steps(reports)) {
      emit_message(rs, 0, "The batch file ended before its compile steps were done (a batch program started without "
                          "CALL ends it): the build is not complete.");
      return EXIT_BUILD_FAILED;
    }
  } else if (failures.compile_failed()) {
    // A step that failed may have left an object newer than its source: the
    // interpreter cannot tell which step it was, so every step is done again.
    failed = objects_of_every_step(rs);
  }
  return build_failed ? EXIT_BUILD_FAILED : EXIT_CLEAN;
}

// The run's end after an interrupt that came before the batch file ran.
bool stopped_by_interrupt(RunState& rs) { return rs.os.interrupt_signal() != 0; }

// The whole run on a fresh state.
int run_with(RunState& rs, const std::vector<std::string>& args) {
  platform::Platform& os = rs.os;
  rs.run.args = args;
  if (rs.run.args.empty()) rs.run.args.emplace_back("trelk");
  take_run_options(rs);

  // The two GNU words, exactly these, come before every DOS reading of the line.
  const std::string_view gnu = platform::gnu_request(rs.run.args);
  if (gnu == "--version") {
    os.print(std::string("trelk ") + TRELK_VERSION + "\n");
    return EXIT_CLEAN;
  }
  os.print("\n\n");
  if (gnu == "--help") {
    show_usage(os);
    return EXIT_CLEAN;
  }
  if (serve_help(rs)) return EXIT_CLEAN;
  show_banner(os);
  os.print("\n");
  take_positional_arguments(rs);
  // An interrupt no longer ends the process on the spot from before the
  // first look into a directory (opening the command file lists it, which
  // takes a while in a large one): the run ends with a word and its status.
  os.catch_interrupts();
  // The run would remove a command file of one of its own names.
  if (platform::is_made_file_name(rs.run.command_file_name)) {
    emit_message(rs, 0, compose("Command file %s has the name of a file TRELK makes and removes; nothing was done.",
                                {rs.run.command_file_name}));
    return EXIT_REPORTED;
  }

  rs.run.input_stream = os.open_read(rs.run.command_file_name);
  if (!rs.run.input_stream) {
    emit_message(rs, 0, compose("Command file %s not found.", {rs.run.command_file_name}));
    return EXIT_REPORTED;
  }
  apply_command_line_flags(rs, true);
  // Errors of the command line and of the preprocessing do not stop the
  // build, but a run that printed one does not end as a clean one.
  bool reported_early = rs.diag.error_flag;

  // From the first temporary file to the end of the clean-up the run holds the directory.
  std::unique_ptr<platform::DirectoryLock> lock = os.lock_directory();
  if (!lock) {
    emit_message(rs, 0, "Another TRELK run is active in this directory; nothing was done.");
    // A Ctrl-C during the wait must not read as an error of TRELK's own.
    if (stopped_by_interrupt(rs)) return interrupted_status(os.interrupt_signal());
    return EXIT_REPORTED;
  }
  if (stopped_by_interrupt(rs)) {
    emit_message(rs, 0, "Interrupted; nothing was done.");
    return interrupted_status(os.interrupt_signal());
  }
  if (!create_temporaries(rs)) return EXIT_REPORTED;

  // TRELK.OUT is removed by name, also as a link whose target is gone. A
  // TKDUMMY.TK$ found now was left by a run that was stopped before its
  // batch file ended: it tells nothing of this run, whose errors it would
  // claim, so it goes too.
  // A dry run changes no file: what an earlier run left stays for it to read.
  if (!rs.run.dry_run) {
    os.remove("TRELK.OUT");
    os.remove("TKDUMMY.TK$");
  }
  rs.diag.error_flag = false;
  BuildJournal::load(rs);
  int status = EXIT_REPORTED;
  std::vector<std::string> failed;
  if (!stopped_by_interrupt(rs)) preprocess_command_file(rs);
  reported_early = reported_early || rs.diag.error_flag;
  if (!stopped_by_interrupt(rs)) interpret_commands(rs);
  rs.run.input_stream.reset();
  finish_link_file(rs);
  close_checked(rs, rs.run.link_stream, "TRELKPER.LNK");

  if (!stopped_by_interrupt(rs)) status = decide_outcome(rs, failed);
  close_leftover_streams(rs);
  clean_up_temporaries(rs);
  // The record goes, or keeps what was not made whole; a record that could
  // not be changed is TRELK's own error (it costs compiles, never trust).
  if (!BuildJournal::finish(rs, failed) && status == EXIT_CLEAN) status = EXIT_REPORTED;
  if (reported_early && status == EXIT_CLEAN) status = EXIT_REPORTED;
  // Also an interrupt during the clean-up ends the run as the signal's.
  if (stopped_by_interrupt(rs)) {
    emit_message(rs, 0, "Interrupted; the temporary files are removed.");
    status = interrupted_status(os.interrupt_signal());
  }
  return status;
}

// Removes one of the run's files. One that stays although it was to go is
// said, so that nobody takes it for the next run's.
void remove_temporary(RunState& rs, const std::string& name) {
  if (rs.os.remove(name) || !rs.os.find_first(name)) return;
  emit_message(rs, 0, compose("Unable to remove temporary file %s", {name}));
  rs.run.temporaries_left.push_back(name);
}

// The state of the one run that ends its process: left in place, not freed.
RunState* state_left_at_exit = nullptr;

}  // namespace

int run_trelk(platform::Platform& os, const std::vector<std::string>& args) {
  RunState rs(os);
  return run_with(rs, args);
}

int run_trelk_to_exit(platform::Platform& os, const std::vector<std::string>& args) {
  state_left_at_exit = new RunState(os);
  return run_with(*state_left_at_exit, args);
}

void clean_up_temporaries(RunState& rs) {
  if (rs.run.batch_created && rs.flags.delete_temporaries) remove_temporary(rs, "TRELKPER.BAT");
  if (rs.run.link_created && rs.flags.delete_temporaries) remove_temporary(rs, "TRELKPER.LNK");
  // Whichever run left it: removed by name, not after a look that might fail.
  remove_temporary(rs, "TRELKPER.CLP");
  if (rs.run.marker_created) remove_temporary(rs, "TKDUMM.TK$");
  if (rs.cond.preprocessed_created && rs.flags.delete_temporaries) remove_temporary(rs, "TRELKPER.TK$");
  if (rs.planner.compile_needed)
    for (const ClpFile& clp : rs.clp.file_list) remove_temporary(rs, clp.file_name);
  if (rs.clp.sources_copied) {
    for (const CopiedSource& source : rs.planner.copied_source_list)
      rs.os.remove(".\\" + source.base_name + source.extension);
    rs.clp.sources_copied = false;
  }
}

}  // namespace trelk
