#include "platform/batch/Session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/DosPath.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/batch/DosProgramRunner.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/HostIo.h"
#include "platform/batch/HostProgram.h"
#include "platform/batch/LineText.h"
#include "platform/batch/ProgramLauncher.h"
#include "platform/batch/ProgramSearch.h"
#include "platform/batch/StepCapture.h"
#include "platform/batch/StepProgress.h"

namespace platform::batch {

namespace {

// Deeper Call chains are taken for a batch file that calls itself without end.
constexpr int MAX_CALL_DEPTH = 64;
// More If commands in one line than a step is looked into for.
constexpr int MAX_IF_NESTING = 64;

// A program's output that its session captures: each captured stream goes to
// a memory file of its own (a pipe could be held open by a program it left
// running), read back once the program has ended.
class ProgramCapture {
 public:
  // Sets the streams' output for out (the line's output) and their error
  // output for err (a step's captured standard error; null: not captured).
  ProgramCapture(const Output& out, OutputSink* err, ProgramStreams& streams) : out_(out), err_(err) {
    if (out.kind() == Output::Kind::Null) {
      streams.out_null = true;
    } else if (out.sink() != nullptr) {
      out_fd_ = open_memory_file();
      streams.out_fd = out_fd_;
    } else if (out.kind() == Output::Kind::File) {
      streams.out_fd = out.fd();
    }
    if (err == nullptr) return;
    err_fd_ = open_memory_file();
    streams.err_fd = err_fd_;
  }
  ~ProgramCapture() {
    for (int fd : {out_fd_, err_fd_})
      if (fd >= 0) close_descriptor(fd);
  }
  ProgramCapture(const ProgramCapture&) = delete;
  ProgramCapture& operator=(const ProgramCapture&) = delete;

  // Hands what the program wrote to the outputs: standard output first. Only
  // console text has its line ends made again; a file gets the program's bytes.
  void collect() {
    if (out_fd_ >= 0)
      out_.raw(out_.kind() == Output::Kind::Console ? console_text(contents(out_fd_)) : contents(out_fd_));
    if (err_fd_ >= 0) err_->append(console_text(contents(err_fd_)));
  }

 private:
  static std::string contents(int fd) {
    std::string data;
    if (!rewind_descriptor(fd)) return data;
    char buffer[65536];
    for (;;) {
      long n = read_descriptor(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
  }

  Output out_;
  OutputSink* err_;
  int out_fd_ = -1;
  int err_fd_ = -1;
};

}  // namespace

Session::Session(HostPaths& paths)
    : paths_(paths),
      env_(Environment::from_host()),
      dos_runner_(make_dos_program_runner()),
      start_dir_(std::make_unique<StartDirectory>()) {}

Session::Session(Session& parent, StepCapture& capture, ProgramWait& wait)
    : paths_(parent.paths_),
      env_(parent.env_),
      errorlevel_(parent.errorlevel_),
      echo_on_(parent.echo_on_),
      console_(Output::captured(Output::Kind::Console, capture.console_out())),
      out_(console_),
      capture_(&capture),
      err_sink_(capture.console_err()),
      dos_runner_(parent.dos_runner_),
      wait_(&wait),
      call_depth_(parent.call_depth_) {
  null_in_fd_ = open_null_input();
  in_fd_ = null_in_fd_;
  if (parent.frame_ != nullptr) own_frame_.params = parent.frame_->params;
  frame_ = &own_frame_;
}

std::unique_ptr<Session> Session::step_session(StepCapture& capture, ProgramWait& wait) {
  return std::unique_ptr<Session>(new Session(*this, capture, wait));
}

void Session::use_steps(CompileSteps steps, std::unique_ptr<StepRunner> runner) {
  steps_ = std::move(steps);
  std::sort(steps_.begin(), steps_.end(), [](const StepLines& a, const StepLines& b) { return a.first < b.first; });
  reports_.assign(steps_.size(), StepReport{});
  step_runner_ = std::move(runner);
}

bool Session::batch_ended() const { return end_all_ || chain_pending_ || interrupt_signal() != 0; }

bool Session::may_run_beside_others(const std::string& raw) {
  std::string_view t = trim_left(raw);
  if (t.empty() || t[0] == ':') return true;  // a label does nothing when run through
  static const std::vector<std::string> no_params;
  std::string expanded = expand_percents(raw, frame_ != nullptr ? frame_->params : no_params, env_);
  std::string_view line = trim_left(expanded);
  if (!line.empty() && line[0] == '@') line = trim_left(line.substr(1));
  return simple_may_run_beside(line, 0);
}

bool Session::simple_may_run_beside(std::string_view command, int depth) {
  command = trim_left(command);
  if (command.empty()) return true;
  if (depth > MAX_IF_NESTING) return false;
  Dispatch d = find_internal(command);
  if (d.command == nullptr) {
    std::string word = first_argument(split_redirections(command).command).word;
    auto found = find_program(paths_, word, env_);
    return !found || !found->is_batch;  // a batch file would replace or call into this one
  }
  if (!d.command->beside_others) return false;
  if (d.command->run == &Session::cmd_echo) {
    std::string word = dos_upper(trim(split_redirections(d.rest).command));
    return word != "ON" && word != "OFF";
  }
  if (d.command->run != &Session::cmd_if) return true;
  // If [Not] ERRORLEVEL n / Exist name / a==b, then the command it guards.
  std::string_view rest = trim_left(d.rest);
  WordAndRest w = first_word(rest);
  if (dos_upper(w.word) == "NOT") w = first_word(trim_left(w.rest));
  std::string keyword = dos_upper(w.word);
  if (keyword == "ERRORLEVEL" || keyword == "EXIST")
    return simple_may_run_beside(first_word(trim_left(w.rest)).rest, depth + 1);
  std::size_t eq = rest.find("==");
  if (eq == std::string_view::npos) return true;  // a syntax error, reported where it runs
  return simple_may_run_beside(first_word(trim_left(rest.substr(eq + 2))).rest, depth + 1);
}

Session::~Session() {
  if (null_in_fd_ >= 0) close_descriptor(null_in_fd_);
  if (start_dir_ != nullptr && start_dir_->known() && start_dir_->go_back()) paths_.revalidate();
  std::fflush(stdout);
}

std::string Session::prompt() const { return current_directory() + ">"; }

int Session::run_text(std::string_view text) {
  std::fflush(stdout);
  Dispatch d = find_internal(text);
  if (d.command == nullptr) {
    std::string word = first_argument(split_redirections(text).command).word;
    if (!find_program(paths_, word, env_)) return -1;
  }
  run_command_line(text);
  std::fflush(stdout);
  return errorlevel_;
}

bool Session::load_batch(const std::string& host_path, BatchFrame& frame) {
  std::optional<std::string> whole = read_host_file(host_path);
  if (!whole) return false;
  std::string& data = *whole;
  std::size_t eof = data.find('\x1a');  // Ctrl-Z ends a DOS text file
  if (eof != std::string::npos) data.resize(eof);
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t nul = line.find('\0');  // a NUL byte ends the line's text
    if (nul != std::string::npos) line.resize(nul);
    std::string_view t = trim_left(line);
    if (!t.empty() && t[0] == ':') {
      std::string label = dos_upper(first_word(t.substr(1)).word);
      frame.labels.emplace(label, frame.lines.size());
    }
    frame.lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

void Session::run_batch(const std::string& host_path, std::vector<std::string> params) {
  if (call_depth_ >= MAX_CALL_DEPTH) {
    out_.line("Batch files nested too deeply");
    end_all_ = true;
    return;
  }
  BatchFrame frame;
  if (!load_batch(host_path, frame)) {
    out_.line("Batch file missing");
    return;
  }
  frame.params = std::move(params);
  BatchFrame* outer = frame_;
  frame_ = &frame;
  ++call_depth_;
  // The compile steps belong to the batch file that text named, not to one it calls or chains to.
  bool has_steps = call_depth_ == 1 && step_runner_ != nullptr && !steps_.empty();
  if (has_steps && progress_) number_step_banners(frame.lines, steps_);
  while (!end_all_ && interrupt_signal() == 0) {  // an interrupt ends every batch file
    if (chain_pending_) {
      has_steps = false;
      chain_pending_ = false;
      BatchFrame next;
      if (!load_batch(chain_path_, next)) {
        out_.line("Batch file missing");
        break;
      }
      next.params = std::move(chain_params_);
      frame = std::move(next);
      continue;
    }
    if (frame.next >= frame.lines.size()) break;
    if (has_steps) {
      std::vector<StepLines> adjacent = steps_from(frame.next, frame.lines.size());
      if (!adjacent.empty()) {
        step_runner_->run(*this, frame, adjacent);
        continue;
      }
    }
    std::string line = frame.lines[frame.next++];
    run_batch_line(line);
  }
  jumped_ = false;  // a jump inside this batch file leaves the caller's line alone
  --call_depth_;
  frame_ = outer;
}

StepReport* Session::report_of_step_at(std::size_t line) {
  auto it = std::lower_bound(steps_.begin(), steps_.end(), line,
                             [](const StepLines& s, std::size_t l) { return s.first < l; });
  if (it == steps_.end() || it->first != line) return nullptr;
  return &reports_[static_cast<std::size_t>(it - steps_.begin())];
}

void Session::step_finished(const StepReport& report) {
  if (step_sink_ == nullptr || reports_.empty() || &report < reports_.data() || &report >= reports_.data() + reports_.size())
    return;
  step_sink_->step_finished(static_cast<std::size_t>(&report - reports_.data()), report);
}

void Session::note_written(const std::string& host_path) {
  paths_.note_created(host_path);
  const std::size_t cut = host_path.find_last_of("/\\");
  const std::string name = dos_upper(cut == std::string::npos ? host_path : host_path.substr(cut + 1));
  if (name == "TKDUMMY.TK$") marker_made_ = true;
}

std::vector<StepLines> Session::steps_from(std::size_t line, std::size_t line_count) const {
  std::vector<StepLines> out;
  auto it = std::lower_bound(steps_.begin(), steps_.end(), line,
                             [](const StepLines& s, std::size_t l) { return s.first < l; });
  for (; it != steps_.end() && it->first == line && it->first <= it->last && it->last < line_count; ++it) {
    out.push_back(*it);
    line = it->last + 1;
  }
  return out;
}

void Session::run_batch_line(const std::string& raw) {
  jumped_ = false;
  std::string_view t = trim_left(raw);
  if (t.empty() || t[0] == ':') return;
  std::string expanded = expand_percents(raw, frame_->params, env_);
  std::string_view line = trim_left(expanded);
  bool show = echo_on_;
  if (!line.empty() && line[0] == '@') {
    show = false;
    line = trim_left(line.substr(1));
  }
  if (line.empty()) return;
  if (show) console_.line(prompt() + std::string(line));
  run_command_line(line);
}

void Session::run_command_line(std::string_view line) {
  Dispatch d = find_internal(line);
  if (d.command != nullptr && d.command->whole_line) {
    (this->*d.command->run)(d.rest);
    return;
  }
  SplitLine split = split_redirections(line);
  if (!split.ok) {
    out_.line("Syntax error");
    return;
  }
  Output saved_out = out_;
  int saved_in = in_fd_;
  if (open_redirections(split.redirections)) {
    run_simple(split.command);
  } else {
    // Unlike COMMAND.COM, a line whose redirection cannot be opened counts as
    // failed, as a missing program does: a compile that could not write its
    // messages has not run, and the link after it must not run either.
    errorlevel_ = 255;
  }
  if (out_.kind() == Output::Kind::File && out_.fd() >= 0 && out_.fd() != saved_out.fd()) close_descriptor(out_.fd());
  if (in_fd_ != saved_in && in_fd_ >= 0) close_descriptor(in_fd_);
  out_ = saved_out;
  in_fd_ = saved_in;
}

bool Session::open_redirections(const Redirections& r) {
  // A port or printer is never made into a file of its name; the line fails
  // unrun, as one whose redirection cannot be opened does.
  for (const std::string* name : {r.has_input ? &r.input : nullptr, r.has_output ? &r.output : nullptr}) {
    if (name == nullptr) continue;
    if (auto device = unavailable_device(*name)) {
      console_.line(device_not_available(*device));
      return false;
    }
  }
  if (r.has_input && !names_device(r.input, "CON")) {
    int fd = -1;
    if (names_device(r.input, "NUL")) {
      fd = open_null_input();
    } else if (auto host = paths_.resolve_existing(r.input)) {
      fd = open_input(*host);
    }
    if (fd < 0) {
      out_.line("File not found");
      return false;
    }
    in_fd_ = fd;
  }
  if (r.has_output) {
    if (names_device(r.output, "NUL")) {
      out_ = Output::null();
    } else if (names_device(r.output, "CON")) {
      out_ = console_;
    } else {
      auto host = paths_.resolve_for_create(r.output);
      int fd = -1;
      if (host && !is_directory(*host))
        fd = open_host_output(*host, r.append, 0666);
      if (fd < 0) {
        out_.line("File creation error");
        return false;
      }
      note_written(*host);
      if (capture_ != nullptr && r.append) {
        // Appended to whole, after the steps before this one, as a serial run would.
        close_descriptor(fd);
        out_ = Output::captured(Output::Kind::File, capture_->appends_to(*host));
      } else {
        out_ = Output::file(fd);
      }
    }
  }
  return true;
}

void Session::run_simple(std::string_view command) {
  command = trim_left(command);
  if (command.empty()) return;
  Dispatch d = find_internal(command);
  if (d.command == nullptr) {
    WordAndRest w = first_argument(command);
    run_program(w.word, w.rest, false);
    return;
  }
  (this->*d.command->run)(d.rest);
}

void Session::tell(const std::string& text) {
  const std::string line = text + "\n";
  if (err_sink_ != nullptr) {
    err_sink_->append(line);
    return;
  }
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Session::run_program(const std::string& word, std::string_view rest, bool is_call) {
  auto found = find_program(paths_, word, env_);
  if (!found) {
    // Unlike COMMAND.COM, a missing program counts as failed: every
    // "If ERRORLEVEL n" holds, so a missing compiler stops the link.
    out_.line("Bad command or file name");
    // COMMAND.COM's line names nothing, and may go into a redirection: the
    // name is said beside the console, where it is seen.
    tell("[TRELK] " + word + ": no such program along PATH");
    errorlevel_ = 255;
    return;
  }
  if (found->is_batch) {
    std::vector<std::string> params = split_params(rest);
    params.insert(params.begin(), word);
    if (is_call || frame_ == nullptr) {
      run_batch(found->host_path, std::move(params));
    } else {
      chain_pending_ = true;
      chain_path_ = found->host_path;
      chain_params_ = std::move(params);
    }
    return;
  }
  if (is_dos_program(found->host_path)) {
    DosProgram program{found->host_path, std::string(rest), in_fd_};
    errorlevel_ = dos_runner_->run(paths_, program, env_, out_, console_, *wait_);
    return;
  }
  std::unique_ptr<ProgramLauncher> launcher = program_launcher(found->host_path, env_);
  if (std::string refusal = launcher->refusal(); !refusal.empty()) {
    console_.line(refusal);  // as a DOS program's missing DOSBox is: not hidden in TRELK.OUT
    errorlevel_ = 255;
    return;
  }
  std::vector<std::string> arguments;
  for (const std::string& a : split_arguments(rest)) arguments.push_back(launcher->argument(paths_, a));
  ProgramStreams streams;
  streams.in_fd = in_fd_;
  ProgramCapture capture(out_, err_sink_, streams);
  ProgramResult r = wait_->run([&] { return launcher->start(found->host_path, arguments, env_, streams); });
  capture.collect();
  paths_.revalidate();
  if (!r.started) {
    out_.line("Bad command or file name");
    errorlevel_ = 255;
    return;
  }
  errorlevel_ = r.exit_code;
}

}  // namespace platform::batch
