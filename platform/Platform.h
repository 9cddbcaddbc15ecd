#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CreationWatch.h"
#include "platform/DirectoryLock.h"
#include "platform/CompileSteps.h"
#include "platform/FileStamp.h"
#include "platform/StampBatch.h"
#include "platform/StepSink.h"
#include "platform/TextReader.h"
#include "platform/TextWriter.h"

namespace platform {

// The DOS services TRELK and TRELKCON use, and nothing more. Paths are DOS
// paths ("\" or "/" separate, names match case-insensitively, "X:" maps to
// the host directory named by TRELK_DRIVE_X). HostPlatform talks to the OS;
// MemoryPlatform serves the unit tests.
class Platform {
 public:
  virtual ~Platform() = default;

  // Opens a file for reading in text mode; null when it cannot be opened.
  virtual std::unique_ptr<TextReader> open_read(std::string_view dos_path) = 0;
  // Creates (or truncates) a file for writing in text mode; null on failure.
  virtual std::unique_ptr<TextWriter> create(std::string_view dos_path) = 0;
  // Find-first for normal files (not directories): the stamp, or none.
  virtual std::optional<FileStamp> find_first(std::string_view dos_path) = 0;
  // Whether find_first answers from stamps the platform keeps for the run
  // (kept right across its own writes), so that asking again costs no disk access.
  virtual bool keeps_stamps() const { return false; }
  // A hint that find_first will soon be asked for these paths: a platform may
  // take their stamps ahead (all at once); answers never change by it.
  virtual void prefetch_stamps(const std::vector<StampBatch>& batches) { (void)batches; }
  // A hint ahead of prefetch_stamps: the batches of the first names it will
  // be given, so that a platform may start on their directories while the
  // rest is gathered. Answers never change by it.
  virtual void prepare_prefetch(const std::vector<StampBatch>& first) { (void)first; }
  // The size in bytes of a normal file, or none (also where the host cannot
  // tell): with its stamp, what shows that a file is still the one seen before.
  virtual std::optional<std::uint64_t> file_size(std::string_view dos_path) {
    (void)dos_path;
    return std::nullopt;
  }
  // Deletes a normal file; false when that failed.
  virtual bool remove(std::string_view dos_path) = 0;
  // Whether the entry of that name is a symbolic link, live or dangling: it
  // holds no data of its own (a find_first does not see a dangling one).
  virtual bool is_link(std::string_view dos_path) { (void)dos_path; return false; }
  // Removes a symbolic link of that name, live or dangling, never what it
  // points to; false when there is none or it stays.
  virtual bool remove_link(std::string_view dos_path) { (void)dos_path; return false; }
  // Puts the current directory's entries (names made, renamed, removed) on
  // the disk itself, for a record that must outlive a power cut.
  virtual void sync_current_directory() {}
  // Renames a file; fails (false) when the target exists, as DOS rename does.
  virtual bool rename(std::string_view from, std::string_view to) = 0;
  // An environment variable's value, or none when it is not set.
  virtual std::optional<std::string> get_env(std::string_view name) = 0;
  // Runs the command interpreter with "/c" and the text; waits; returns its
  // exit code, or -1 when no interpreter could be started.
  virtual int run_interpreter(std::string_view text) = 0;
  // Whether run_interpreter hands the text to an NT command interpreter
  // (cmd.exe), where an internal command that succeeds resets ERRORLEVEL.
  virtual bool interpreter_is_nt() = 0;
  // Where the compile steps are in the batch file that run_interpreter runs
  // next; the built-in interpreter may run them side by side (TRELK_JOBS),
  // another command interpreter knows nothing of them.
  virtual void set_compile_steps(CompileSteps steps) { (void)steps; }
  // What the last run_interpreter saw of each of those compile steps, in
  // their order: which started, finished, raised the error marker. Empty
  // when it cannot tell (another command interpreter).
  virtual StepReports step_reports() { return {}; }
  // Who is told of each compile step as it finishes during the next
  // run_interpreter (none: nobody); only the built-in interpreter tells.
  virtual void set_step_sink(StepSink* sink) { (void)sink; }
  // Writes text to standard output; '\n' is the host's line end.
  virtual void print(std::string_view text) = 0;
  // Writes text to standard error, after what print wrote so far: what the
  // run tells beside the console's record (warnings, explanations).
  virtual void print_error(std::string_view text) = 0;
  // The name, as the host spells it, of the normal file a DOS path found when
  // another name in its directory differs from it only in letter case (the
  // host keeps both, DOS would see one); none otherwise.
  virtual std::optional<std::string> case_twin_taken(std::string_view dos_path) {
    (void)dos_path;
    return std::nullopt;
  }
  // Whether a DOS path names an existing directory.
  virtual bool directory_exists(std::string_view dos_path) = 0;
  // Creates a directory whose parent exists; false when that failed (also
  // when something of that name is there already).
  virtual bool make_directory(std::string_view dos_path) = 0;
  // Takes the lock that keeps a second run out of the current directory,
  // waiting a short while (a second or two) for a run that holds it; null
  // when it is still held then.
  virtual std::unique_ptr<DirectoryLock> lock_directory() = 0;
  // From now on an interrupt (Ctrl-C, a hang-up, a termination request) no
  // longer ends the process: it reaches the running program and is recorded.
  virtual void catch_interrupts() = 0;
  // The interrupt's signal number once one came, else 0.
  virtual int interrupt_signal() = 0;

  // Whether a host path, spelled as the host spells it (not a DOS path),
  // names an existing host directory. Lets the programs tell a host absolute
  // path on their command line from a DOS flag text.
  virtual bool is_host_directory(std::string_view host_path) = 0;

  // Starts noting the files that appear in the current directory, by any
  // process, until the watch is dropped (TRELK watches for the error marker
  // while the batch file runs).
  virtual std::unique_ptr<CreationWatch> watch_current_directory() = 0;
  // Whether run_interpreter runs the built-in interpreter (COMSPEC names no
  // file and no command.com is on PATH), whose exit code is the batch file's
  // last ERRORLEVEL.
  virtual bool interpreter_is_builtin() = 0;
};

}  // namespace platform
