// Windows twin of platform/batch/Session.cpp: the same interpreter; the
// directory to go back to is kept by name, and redirections open C runtime
// descriptors in binary mode that programs started meanwhile do not inherit.
#include "platform/batch/Session.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/DosPath.h"
#include "platform/HostFile.h"
#include "platform/HostPaths.h"
#include "platform/InterruptSignal.h"
#include "platform/batch/FilePattern.h"
#include "platform/batch/HostProgram.h"
#include "platform/batch/LineText.h"
#include "platform/batch/ProgramSearch.h"

namespace platform::batch {

namespace {

// Deeper Call chains are taken for a batch file that calls itself without end.
constexpr int MAX_CALL_DEPTH = 64;

using Handler = void (Session::*)(std::string_view);

// COMMAND.COM's internal commands that this interpreter carries out.
constexpr const char* INTERNAL_COMMANDS[] = {
    "REM",  "FOR", "ECHO",   "IF", "GOTO",  "CALL", "SET",   "PAUSE", "SHIFT", "EXIT", "COPY", "ERASE",
    "DEL", "TYPE", "REN", "RENAME", "CD", "CHDIR", "MD", "MKDIR", "RD", "RMDIR", "PATH",
};

// The internal command a line starts with: its upper-case name and the text
// behind the name. "ECHO.", "CD..", "CD\", "COPY/B" and "PATH=X" name
// internal commands too: a name followed directly by one of ".\/:+=;" ends there.
struct Dispatch {
  std::string name;  // empty when the line names a program
  std::string_view rest;
};

Dispatch find_internal(std::string_view text) {
  text = trim_left(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  std::string word = dos_upper(text.substr(0, end));
  for (std::string_view name : INTERNAL_COMMANDS)
    if (word == name) return {std::string(name), text.substr(end)};
  for (std::string_view name : INTERNAL_COMMANDS) {
    if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
        std::string_view(".\\/:+=;").find(word[name.size()]) != std::string_view::npos)
      return {std::string(name), text.substr(name.size())};
  }
  return {{}, text};
}

// The process's current directory ("C:\WORK"); empty when it cannot be had.
std::string current_directory() {
  std::string here(MAX_PATH, '\0');
  for (;;) {
    DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(here.size()), here.data());
    if (n == 0) return {};
    if (n < here.size()) {
      here.resize(n);
      return here;
    }
    here.resize(n);
  }
}

// Where the run started, so that the destructor can go back there. One
// session runs at a time (TRELK runs one batch file), so one slot serves.
std::string& start_directory() {
  static std::string dir;
  return dir;
}

}  // namespace

Session::Session(HostPaths& paths) : paths_(paths), env_(Environment::from_host()) {
  // The descriptor member of the POSIX layer stands for "a start directory is known".
  start_directory() = current_directory();
  start_dir_fd_ = start_directory().empty() ? -1 : 0;
}

Session::~Session() {
  if (start_dir_fd_ >= 0) {
    std::string here = current_directory();
    if (dos_upper(here) != dos_upper(start_directory())) {
      ::SetCurrentDirectoryA(start_directory().c_str());
      paths_.forget_all();
    }
  }
  std::fflush(stdout);
}

std::string Session::prompt() const { return current_directory() + ">"; }

int Session::run_text(std::string_view text) {
  std::fflush(stdout);
  Dispatch d = find_internal(text);
  if (d.name.empty()) {
    std::string word = first_word(split_redirections(text).command).word;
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
  while (!end_all_ && interrupt_signal() == 0) {  // an interrupt ends every batch file
    if (chain_pending_) {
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
    std::string line = frame.lines[frame.next++];
    run_batch_line(line);
  }
  jumped_ = false;  // a jump inside this batch file leaves the caller's line alone
  --call_depth_;
  frame_ = outer;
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
  if (show) Output::console().line(prompt() + std::string(line));
  run_command_line(line);
}

void Session::run_command_line(std::string_view line) {
  Dispatch d = find_internal(line);
  if (d.name == "REM") return;
  if (d.name == "FOR") {
    cmd_for(d.rest);
    return;
  }
  SplitLine split = split_redirections(line);
  if (!split.ok) {
    out_.line("Syntax error");
    return;
  }
  Output saved_out = out_;
  int saved_in = in_fd_;
  if (open_redirections(split.redirections)) run_simple(split.command);
  if (out_.kind() == Output::Kind::File && out_.fd() != saved_out.fd()) ::_close(out_.fd());
  if (in_fd_ != saved_in && in_fd_ >= 0) ::_close(in_fd_);
  out_ = saved_out;
  in_fd_ = saved_in;
}

bool Session::open_redirections(const Redirections& r) {
  if (r.has_input && !names_device(r.input, "CON")) {
    int fd = -1;
    if (names_device(r.input, "NUL")) {
      fd = ::_open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    } else if (auto host = paths_.resolve_existing(r.input)) {
      fd = ::_open(host->c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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
      out_ = Output::console();
    } else {
      auto host = paths_.resolve_for_create(r.output);
      int fd = -1;
      if (host && !is_directory(*host))
        fd = open_host_output(*host, r.append, 0666);
      if (fd < 0) {
        out_.line("File creation error");
        return false;
      }
      paths_.note_created(*host);
      out_ = Output::file(fd);
    }
  }
  return true;
}

void Session::run_simple(std::string_view command) {
  command = trim_left(command);
  if (command.empty()) return;
  Dispatch d = find_internal(command);
  static const std::pair<const char*, Handler> handlers[] = {
      {"ECHO", &Session::cmd_echo},   {"IF", &Session::cmd_if},        {"GOTO", &Session::cmd_goto},
      {"CALL", &Session::cmd_call},   {"SET", &Session::cmd_set},      {"PAUSE", &Session::cmd_pause},
      {"SHIFT", &Session::cmd_shift}, {"COPY", &Session::cmd_copy},    {"ERASE", &Session::cmd_erase},
      {"DEL", &Session::cmd_erase},   {"TYPE", &Session::cmd_type},    {"REN", &Session::cmd_rename},
      {"RENAME", &Session::cmd_rename}, {"CD", &Session::cmd_cd},      {"CHDIR", &Session::cmd_cd},
      {"MD", &Session::cmd_md},       {"MKDIR", &Session::cmd_md},     {"RD", &Session::cmd_rd},
      {"RMDIR", &Session::cmd_rd},   {"PATH", &Session::cmd_path},
  };
  if (d.name.empty()) {
    WordAndRest w = first_word(command);
    run_program(w.word, w.rest, false);
    return;
  }
  if (d.name == "REM") return;
  if (d.name == "FOR") {
    cmd_for(d.rest);
    return;
  }
  if (d.name == "EXIT") {
    end_all_ = true;
    return;
  }
  for (const auto& [name, handler] : handlers)
    if (d.name == name) {
      (this->*handler)(d.rest);
      return;
    }
}

void Session::run_program(const std::string& word, std::string_view rest, bool is_call) {
  auto found = find_program(paths_, word, env_);
  if (!found) {
    // Unlike COMMAND.COM, a missing program counts as failed: every
    // "If ERRORLEVEL n" holds, so a missing compiler stops the link.
    out_.line("Bad command or file name");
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
  std::vector<std::string> arguments;
  for (const std::string& a : split_words(rest)) arguments.push_back(host_argument(paths_, a));
  ProgramResult r = run_host_program(found->host_path, arguments, env_, in_fd_,
                                     out_.kind() == Output::Kind::File ? out_.fd() : -1,
                                     out_.kind() == Output::Kind::Null);
  paths_.forget_all();
  if (!r.started) {
    out_.line("Bad command or file name");
    errorlevel_ = 255;
    return;
  }
  errorlevel_ = r.exit_code;
}

}  // namespace platform::batch
