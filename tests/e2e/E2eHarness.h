#pragma once
// End-to-end runs of the built programs in a scratch directory.
//
//   trelk_e2e::Scratch s;                       // fresh directory tree, removed afterwards
//   s.write_text("PROJ.TKL", "FILE MAIN\n");    // "\n" becomes CR LF
//   s.write("MAIN.PRG", "");
//   auto r = s.run({"PROJ"});                   // runs TRELK_EXE in s.work
//   EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.out, ...);
//   EXPECT_EQ(s.kept("TRELKPER.BAT"), ...);     // as it stood when it was run
//   EXPECT_EQ(s.interpreter_calls(), (std::vector<std::string>{"/c TRELKPER"}));
//   EXPECT_EQ(s.files(), (std::vector<std::string>{"MAIN.PRG", "PROJ.TKL"}));
//
// Layout: root/work is the program's current directory; root/keep receives
// what the stand-in command interpreter (tests/e2e/record_interpreter.sh,
// copied to root) keeps; the program's standard error goes to root/stderr.
// The environment of a run is exactly `env`: PATH, COMSPEC (the stand-in),
// TRELK_KEEP_DIR and any sanitizer options; tests add or erase entries
// (e.g. env["PRG"] = "SRC", env["TRELK_DRIVE_X"] = s.root.string()).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DosText.h"

namespace trelk_e2e {

namespace fs = std::filesystem;

// Turns "\n" into CR LF, as DOS text files are stored.
inline std::string crlf(const std::string& text) { return testsupport::dos_text(text); }

// A text with a-z upper-cased, as DOS upper-cases names.
inline std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A host file's bytes, or none when it cannot be read.
inline std::optional<std::string> read_host_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a run left: exit status (128 + signal when killed), standard output
// and standard error.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class Scratch {
 public:
  fs::path root, work, keep;
  std::map<std::string, std::string> env;

  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "trelk-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("trelk_e2e: cannot make a scratch directory");
      std::abort();  // every later step would write outside a scratch area
    }
    root = pattern;
    work = root / "work";
    keep = root / "keep";
    fs::create_directories(work);
    fs::create_directories(keep);
    const fs::path script = root / "record_interpreter.sh";
    fs::copy_file(fs::path(TRELK_SOURCE_DIR) / "tests/e2e/record_interpreter.sh", script);
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    env["PATH"] = path != nullptr ? path : "/usr/bin:/bin";
    env["COMSPEC"] = script.string();
    env["TRELK_KEEP_DIR"] = keep.string();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env[name] = value;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Writes bytes to a file under work (directories made as needed).
  void write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = work / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Writes a text file: "\n" becomes CR LF.
  void write_text(const std::string& relative, const std::string& text) const { write(relative, crlf(text)); }
  // Sets a file's last write to the given number of minutes before now
  // (so that an object written with age 5 is newer than a source with age 10).
  void set_age(const std::string& relative, int minutes) const {
    fs::last_write_time(work / relative, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
  }
  // A file under work, or none.
  std::optional<std::string> read(const std::string& relative) const { return read_host_file(work / relative); }
  bool exists(const std::string& relative) const { return fs::exists(work / relative); }
  // Every regular file under work, as sorted relative paths ("/" between parts).
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(work))
      if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), work).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // A file the stand-in interpreter kept (TRELKPER.BAT, TRELKPER.LNK, ...), or none.
  std::optional<std::string> kept(const std::string& name) const { return read_host_file(keep / name); }
  // The stand-in interpreter's arguments, one line per time it was started.
  std::vector<std::string> interpreter_calls() const {
    std::vector<std::string> calls;
    std::istringstream in(kept("args").value_or(""));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  // Forgets what the stand-in kept, before another run in the same directory.
  void clear_kept() const {
    for (const auto& entry : fs::directory_iterator(keep)) fs::remove_all(entry.path());
  }

  // Runs TRELK with the given arguments (the program name is added).
  RunResult run(const std::vector<std::string>& arguments) const { return run_program(TRELK_EXE, arguments); }
  // Runs TRELKCON likewise.
  RunResult run_converter(const std::vector<std::string>& arguments) const {
    return run_program(TRELKCON_EXE, arguments);
  }

  // Runs a program in work with env, standard input from /dev/null; waits at
  // most two minutes (then it is killed).
  RunResult run_program(const std::string& program, const std::vector<std::string>& arguments) const {
    RunResult result;
    std::vector<std::string> arg_texts{program};
    arg_texts.insert(arg_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (auto& text : arg_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    const std::string work_dir = work.string();
    const std::string err_path = (root / "stderr").string();

    int out_pipe[2];
    if (::pipe(out_pipe) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(out_pipe[0]);
      ::close(out_pipe[1]);
      return result;
    }
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      ::close(out_pipe[0]);
      int in = ::open("/dev/null", O_RDONLY);
      int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || err < 0 || ::chdir(work_dir.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out_pipe[1], 1);
      ::dup2(err, 2);
      ::alarm(120);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out_pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
      result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      result.status = 128 + WTERMSIG(status);
    result.err = read_host_file(root / "stderr").value_or("");
    return result;
  }
};

}  // namespace trelk_e2e
