#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/batch/Environment.h"
#include "platform/batch/Output.h"

namespace platform {
class HostPaths;
}

namespace platform::batch {

struct Redirections;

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

 private:
  // Line pipeline.
  void run_batch(const std::string& host_path, std::vector<std::string> params);
  bool load_batch(const std::string& host_path, BatchFrame& frame);
  void run_batch_line(const std::string& raw);
  void run_command_line(std::string_view line);
  void run_simple(std::string_view command);
  bool open_redirections(const Redirections& r);
  void run_program(const std::string& word, std::string_view rest, bool is_call);
  bool ended() const { return end_all_ || chain_pending_ || jumped_; }

  // Internal commands; each gets the text behind its command word.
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
  bool file_exists(std::string_view pattern);
  std::string read_answer();
  std::string prompt() const;

  HostPaths& paths_;
  Environment env_;
  int errorlevel_ = 0;
  bool echo_on_ = true;
  Output out_ = Output::console();
  int in_fd_ = -1;           // redirected standard input, or -1
  int start_dir_fd_ = -1;    // the directory to return to when the run ends
  BatchFrame* frame_ = nullptr;  // the batch file being run, or none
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
