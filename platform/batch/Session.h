#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/CompileSteps.h"
#include "platform/StepSink.h"
#include "platform/batch/Environment.h"
#include "platform/batch/Output.h"
#include "platform/batch/ProgramWait.h"
#include "platform/batch/StepRunner.h"

namespace platform {
class HostPaths;
}

namespace platform::batch {

struct Redirections;
class StartDirectory;
class DosProgramRunner;
class StepCapture;

// One batch file being run: its lines, its labels and its parameters.
struct BatchFrame {
  std::vector<std::string> lines;
  std::unordered_map<std::string, std::size_t> labels;  // upper-case name -> line index
  std::vector<std::string> params;                       // %0 .. %9 and beyond, for Shift
  std::size_t next = 0;                                  // the line to run next
};

// One run of the interpreter, as "COMMAND /C text": the environment copy,
// ERRORLEVEL, the echo state, the batch files being run, and the commands.
class Session {
 public:
  explicit Session(HostPaths& paths);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one command line (no percent expansion, as typed after /c); the
  // result is the last ERRORLEVEL, or -1 when its command names nothing
  // that could be run.
  int run_text(std::string_view text);

  // The compile steps of the batch file that text names, and how to run
  // them; without this every line runs in turn.
  void use_steps(CompileSteps steps, std::unique_ptr<StepRunner> runner);
  // Shows "[k/N]" in the banner of each of those steps (for a terminal).
  void show_progress(bool on) { progress_ = on; }
  // What was seen of each of those steps, in the order of the file.
  const StepReports& step_reports() const { return reports_; }
  // For the step runners: the report of the step whose first line is at
  // line, or none.
  StepReport* report_of_step_at(std::size_t line);
  // Who is told of each step the moment it finishes (none: nobody).
  void tell_steps_to(StepSink* sink) { step_sink_ = sink; }
  // For the step runners, once a step's report says it finished: tells the
  // sink. Called with the run's shared state held, one step at a time.
  void step_finished(const StepReport& report);
  // Whether a line of this session wrote the error marker TKDUMMY.TK$ (by
  // Copy or a redirection) since the last forget_marker.
  bool marker_made() const { return marker_made_; }
  void forget_marker() { marker_made_ = false; }

  // For the step runners: runs one line of the current batch file as the
  // batch loop does; whether the batch file has ended (Exit, a chain to
  // another batch file, a missing label, an interrupt).
  void run_line(const std::string& raw) { run_batch_line(raw); }
  bool batch_ended() const;
  int errorlevel() const { return errorlevel_; }
  void set_errorlevel(int level) { errorlevel_ = level; }
  // Whether a batch line, once expanded, does only what may run beside other
  // steps: an internal command marked so in the table (but Echo on or off,
  // and an If guarding a command that may not), or a host program. The other
  // internal commands and batch files change what later lines see: such a
  // line runs alone.
  bool may_run_beside_others(const std::string& raw);
  // A session for one step run beside others: it shares the path cache,
  // starts with this session's environment, ERRORLEVEL, echo state and
  // parameters, captures its output, reads programs' input from NUL, and
  // waits for programs through wait.
  std::unique_ptr<Session> step_session(StepCapture& capture, ProgramWait& wait);
  // The path cache, shared by every session of one run.
  HostPaths& paths() { return paths_; }

 private:
  Session(Session& parent, StepCapture& capture, ProgramWait& wait);

  // One internal command of COMMAND.COM's that this interpreter carries out.
  struct InternalCommand {
    const char* name;                             // upper case, as looked up
    void (Session::*run)(std::string_view rest);  // gets the text behind the command word
    bool beside_others;  // may run in a step beside others: changes nothing but
                         // files and the step's own ERRORLEVEL and output
    bool whole_line;     // takes the rest of the line as written, redirections and all
  };
  // Every internal command, in the order their names are looked up
  // (InternalCommands.cpp): a new command is one entry there and its handler.
  static const InternalCommand INTERNAL_COMMANDS[];
  // The internal command a line starts with, and the text behind its name.
  struct Dispatch {
    const InternalCommand* command;  // none when the line names a program
    std::string_view rest;
  };
  static Dispatch find_internal(std::string_view text);

  bool simple_may_run_beside(std::string_view command, int depth);
  // Line pipeline.
  void run_batch(const std::string& host_path, std::vector<std::string> params);
  bool load_batch(const std::string& host_path, BatchFrame& frame);
  void run_batch_line(const std::string& raw);
  void run_command_line(std::string_view line);
  void run_simple(std::string_view command);
  bool open_redirections(const Redirections& r);
  void run_program(const std::string& word, std::string_view rest, bool is_call);
  // A line of TRELK's own on standard error, after what standard output
  // holds; held with the step's output while it runs beside others.
  void tell(const std::string& text);
  bool ended() const { return end_all_ || chain_pending_ || jumped_; }
  // The steps that start at a line, one right behind the other.
  std::vector<StepLines> steps_from(std::size_t line, std::size_t line_count) const;

  // Internal commands; each gets the text behind its command word.
  void cmd_rem(std::string_view rest);
  void cmd_exit(std::string_view rest);
  void cmd_echo(std::string_view rest);
  void cmd_if(std::string_view rest);
  void cmd_for(std::string_view rest);
  void cmd_goto(std::string_view rest);
  void cmd_call(std::string_view rest);
  void cmd_set(std::string_view rest);
  void cmd_path(std::string_view rest);
  void cmd_pause(std::string_view rest);
  void cmd_shift(std::string_view rest);
  void cmd_copy(std::string_view rest);
  void cmd_erase(std::string_view rest);
  void cmd_type(std::string_view rest);
  void cmd_rename(std::string_view rest);
  void cmd_cd(std::string_view rest);
  void cmd_md(std::string_view rest);
  void cmd_rd(std::string_view rest);

  // Helpers shared by the commands.
  // A file was written (or its writing tried): the listing follows the disk,
  // and the error marker is noted.
  void note_written(const std::string& host_path);
  bool file_exists(std::string_view pattern);
  std::string read_answer();
  std::string prompt() const;

  HostPaths& paths_;
  Environment env_;
  int errorlevel_ = 0;
  bool echo_on_ = true;
  Output console_ = Output::console();  // CON: the console, or a step's captured console
  Output out_ = Output::console();
  StepCapture* capture_ = nullptr;      // a step's held-back output, or none
  OutputSink* err_sink_ = nullptr;      // a step's programs' standard error, or none (not captured)
  std::shared_ptr<DosProgramRunner> dos_runner_;  // shared by the steps' sessions
  PlainWait plain_wait_;
  ProgramWait* wait_ = &plain_wait_;
  CompileSteps steps_;                  // of the batch file that text names
  StepReports reports_;                 // one per step of steps_
  StepSink* step_sink_ = nullptr;       // told of each finished step, or none
  bool marker_made_ = false;
  std::unique_ptr<StepRunner> step_runner_;
  bool progress_ = false;               // the steps' banners numbered
  int null_in_fd_ = -1;                 // a step's NUL input for its programs, or -1
  int in_fd_ = -1;           // redirected standard input, or -1
  std::unique_ptr<StartDirectory> start_dir_;  // the directory to return to when the run ends, or none (a step)
  BatchFrame* frame_ = nullptr;  // the batch file being run, or none
  BatchFrame own_frame_;         // a step's copy of the parameters
  int call_depth_ = 0;
  int if_depth_ = 0;             // If commands inside If commands on this line
  bool in_for_ = false;
  bool jumped_ = false;          // a Goto ran: the rest of the line (a For loop) is dropped
  bool end_all_ = false;         // Exit, or a missing label: every batch file ends
  bool chain_pending_ = false;   // a batch file named without Call replaces the current one
  std::string chain_path_;
  std::vector<std::string> chain_params_;
};

}  // namespace platform::batch
