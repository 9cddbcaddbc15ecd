#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace platform {

// An in-memory DOS: files with contents and stamps, environment variables, a
// console buffer and a recording command runner. Paths are normalised (upper
// case, "/" as "\", a leading ".\" dropped) so tests may spell them freely.
class MemoryPlatform : public Platform {
 public:
  // One file of the virtual disk.
  struct File {
    std::string contents;  // bytes as on disk (CR LF line ends for files TRELK writes)
    FileStamp stamp;
  };

  MemoryPlatform();

  // Adds or replaces a file; its stamp is the current clock unless given.
  void add_file(std::string_view dos_path, std::string contents);
  void add_file(std::string_view dos_path, std::string contents, FileStamp stamp);
  // Adds a directory (so that paths through it exist; find_first never finds
  // it). A directory that holds a file exists without being added.
  void add_directory(std::string_view dos_path);
  // Advances the clock by two seconds (one DOS stamp step) or by n steps.
  void tick(int steps = 1);
  // The stamp new files get.
  FileStamp now() const { return clock_; }
  // The file at a path, or null.
  const File* file(std::string_view dos_path) const;
  // Whether a file exists.
  bool exists(std::string_view dos_path) const { return file(dos_path) != nullptr; }
  // Sets or (with none) unsets an environment variable.
  void set_env(std::string_view name, std::optional<std::string> value);
  // Every path ever created, read, removed, in order (normalised).
  std::vector<std::string> created, read, removed;
  // Count of find_first calls per normalised path.
  std::map<std::string, int> stamp_lookups;
  // Everything printed to standard output.
  std::string console;
  // Everything printed to standard error.
  std::string errors;
  // Every text passed to run_interpreter.
  std::vector<std::string> commands_run;
  // The compile steps told for each text run (empty when none were told).
  std::vector<CompileSteps> steps_run;
  // What step_reports answers (an on_run sets it to stand for the built-in interpreter).
  StepReports reports;
  CompileSteps steps_told;  // what set_compile_steps last gave, until the next run
  // Who set_step_sink named: told by finish_step as the built-in interpreter tells.
  StepSink* step_sink = nullptr;
  // For an on_run standing for the built-in interpreter: step (in the order
  // of the steps told) finished now, raising the marker or not; its report
  // is set and the sink told.
  void finish_step(std::size_t step, StepReport report = {});
  // Called by run_interpreter before it returns interpreter_result; may inspect
  // or change the files (a stand-in for the batch file running).
  std::function<void(MemoryPlatform&)> on_run;
  // What run_interpreter returns.
  int interpreter_result = 0;
  // What interpreter_is_nt answers: COMMAND.COM's rules unless a test says cmd.exe's.
  bool nt_interpreter = false;
  // Paths whose creation fails (normalised), to test failure paths.
  std::vector<std::string> fail_create;

  // Fault injection. Every call of the platform (print, the lock's release
  // and the interrupt calls aside) and every write and close of a file
  // created here counts; the one whose number (from 1) is fail_call fails,
  // as a full disk, a vanished file or a refused start would make it fail.
  // A call that fails of itself (a file that is not there) counts, but is
  // not made to fail: failed_call then stays empty.
  long fail_call = 0;     // 0: nothing fails
  long calls = 0;         // calls counted so far
  // Told of each counted call before it is made, with the files as they
  // stand: a test takes the disk a cut at that instant would leave.
  std::function<void(std::string_view what, std::string_view path)> before_call;
  std::string failed_call;  // what was made to fail, e.g. "create TRELKPER.BAT"
  // Counts one call; true when it is the one that is to fail (and would
  // succeed otherwise).
  bool fault(std::string_view what, std::string_view path, bool would_succeed = true);

  // The directory lock's twin: set while a lock is held (a test sets it to
  // stand for another run holding the directory).
  bool directory_locked = false;
  // Whether the run asked for interrupts to be caught, and the signal that
  // interrupt_signal answers (an on_run sets it to stand for Ctrl-C).
  bool interrupts_caught = false;
  int interrupted_by = 0;

  // Normalises a DOS path the way this platform keys its files.
  static std::string normalise(std::string_view dos_path);

  std::unique_ptr<TextReader> open_read(std::string_view dos_path) override;
  std::unique_ptr<TextWriter> create(std::string_view dos_path) override;
  std::optional<FileStamp> find_first(std::string_view dos_path) override;
  std::optional<std::uint64_t> file_size(std::string_view dos_path) override;
  bool remove(std::string_view dos_path) override;
  bool rename(std::string_view from, std::string_view to) override;
  std::optional<std::string> get_env(std::string_view name) override;
  int run_interpreter(std::string_view text) override;
  bool interpreter_is_nt() override { return nt_interpreter; }
  void set_compile_steps(CompileSteps steps) override { steps_told = std::move(steps); }
  StepReports step_reports() override { return reports; }
  void set_step_sink(StepSink* sink) override { step_sink = sink; }
  void print(std::string_view text) override;
  void print_error(std::string_view text) override { errors.append(text); }
  bool directory_exists(std::string_view dos_path) override;
  bool make_directory(std::string_view dos_path) override;
  std::unique_ptr<DirectoryLock> lock_directory() override;
  void catch_interrupts() override { interrupts_caught = true; }
  int interrupt_signal() override { return interrupted_by; }
  bool is_host_directory(std::string_view host_path) override;
  std::unique_ptr<CreationWatch> watch_current_directory() override;
  bool interpreter_is_builtin() override { return builtin_interpreter; }

  std::map<std::string, File> files;
  std::vector<std::string> directories;
  std::map<std::string, std::string> environment;
  // Host directories (host spelling, exact) for is_host_directory.
  std::vector<std::string> host_directories;
  // What interpreter_is_builtin answers.
  bool builtin_interpreter = true;
  // A watch sees the files made through create() after it began, in the
  // current directory; with watch_blind set it cannot tell.
  bool watch_blind = false;

 private:
  FileStamp clock_;
};

}  // namespace platform
