#include "trelk/driver/RunSequence.h"

#include <string>
#include <string_view>

#include "platform/CommandLineWord.h"
#include "platform/DosPath.h"
#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/driver/FailureWatch.h"
#include "trelk/driver/Trailer.h"
#include "trelk/help/HelpScreens.h"
#include "trelk/interpreter/CommandDispatch.h"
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
  const std::string_view first = rs.run.args[1];
  return is_switch(first) && !platform::is_host_absolute_path(rs.os, first);
}

// Help requests end the run before anything is opened. True when one was served.
bool serve_help(RunState& rs) {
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
  stream.reset();
  if (!stored) {
    emit_message(rs, 0, compose("Internal error: Unable to write temporary file %s", {name}));
    rs.diag.error_flag = true;
  }
}

// Streams a pass may have left open; each is closed before its file is deleted.
void close_leftover_streams(RunState& rs) {
  rs.run.input_stream.reset();
  if (rs.cond.preprocessed_stream) rs.cond.preprocessed_stream->close();
  rs.cond.preprocessed_stream.reset();
  if (rs.clp.work_stream) rs.clp.work_stream->close();
  rs.clp.work_stream.reset();
  if (rs.run.batch_stream) rs.run.batch_stream->close();
  rs.run.batch_stream.reset();
  if (rs.run.link_stream) rs.run.link_stream->close();
  rs.run.link_stream.reset();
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
  marker->close();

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

// Decides from what interpretation left whether the batch file runs, and
// runs it. Answers the exit status.
int decide_outcome(RunState& rs) {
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
  FailureWatch failures(rs);
  rs.os.set_compile_steps(rs.step.written);
  const int exit_code = rs.os.run_interpreter("TRELKPER");
  if (exit_code == -1) {
    emit_message(rs, 0, "Internal error: Unable to load COMMAND.COM");
    return EXIT_REPORTED;
  }
  return failures.build_failed(exit_code) ? EXIT_BUILD_FAILED : EXIT_CLEAN;
}

// The whole run on a fresh state.
int run_with(RunState& rs, const std::vector<std::string>& args) {
  platform::Platform& os = rs.os;
  rs.run.args = args;
  if (rs.run.args.empty()) rs.run.args.emplace_back("trelk");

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

  rs.run.input_stream = os.open_read(rs.run.command_file_name);
  if (!rs.run.input_stream) {
    emit_message(rs, 0, compose("Command file %s not found.", {rs.run.command_file_name}));
    return EXIT_REPORTED;
  }
  apply_command_line_flags(rs, true);
  if (!create_temporaries(rs)) return EXIT_REPORTED;

  if (os.find_first(".\\TRELK.OUT")) os.remove("TRELK.OUT");
  rs.diag.error_flag = false;
  preprocess_command_file(rs);
  interpret_commands(rs);
  rs.run.input_stream.reset();
  finish_link_file(rs);
  close_checked(rs, rs.run.link_stream, "TRELKPER.LNK");

  const int status = decide_outcome(rs);
  close_leftover_streams(rs);
  clean_up_temporaries(rs);
  return status;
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
  if (rs.run.batch_created && rs.flags.delete_temporaries) rs.os.remove("TRELKPER.BAT");
  if (rs.run.link_created && rs.flags.delete_temporaries) rs.os.remove("TRELKPER.LNK");
  if (rs.os.find_first(".\\TRELKPER.CLP")) rs.os.remove("TRELKPER.CLP");
  if (rs.run.marker_created) rs.os.remove("TKDUMM.TK$");
  if (rs.cond.preprocessed_created && rs.flags.delete_temporaries) rs.os.remove("TRELKPER.TK$");
  if (rs.planner.compile_needed)
    for (const ClpFile& clp : rs.clp.file_list) rs.os.remove(clp.file_name);
  if (rs.clp.sources_copied) {
    for (const CopiedSource& source : rs.planner.copied_source_list)
      rs.os.remove(".\\" + source.base_name + source.extension);
    rs.clp.sources_copied = false;
  }
}

}  // namespace trelk
