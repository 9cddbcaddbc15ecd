#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace platform {

class HostPaths;
class TaskPool;

// The real OS behind the DOS services. DOS paths are resolved onto the host
// file system component by component, case-insensitively, with each directory
// listed at most once per run (HostPaths). The command runner starts COMSPEC,
// or command.com along PATH, or else the built-in batch interpreter.
class HostPlatform : public Platform {
 public:
  HostPlatform();
  ~HostPlatform() override;

  std::unique_ptr<TextReader> open_read(std::string_view dos_path) override;
  std::unique_ptr<TextWriter> create(std::string_view dos_path) override;
  std::optional<FileStamp> find_first(std::string_view dos_path) override;
  bool keeps_stamps() const override { return true; }
  void prefetch_stamps(const std::vector<StampBatch>& batches) override;
  void prepare_prefetch(const std::vector<StampBatch>& first) override;
  std::optional<std::uint64_t> file_size(std::string_view dos_path) override;
  bool remove(std::string_view dos_path) override;
  bool is_link(std::string_view dos_path) override;
  bool remove_link(std::string_view dos_path) override;
  void sync_current_directory() override;
  bool rename(std::string_view from, std::string_view to) override;
  std::optional<std::string> get_env(std::string_view name) override;
  int run_interpreter(std::string_view text) override;
  bool interpreter_is_nt() override;
  void set_compile_steps(CompileSteps steps) override { steps_ = std::move(steps); }
  StepReports step_reports() override { return reports_; }
  void set_step_sink(StepSink* sink) override { sink_ = sink; }
  void print(std::string_view text) override;
  void print_error(std::string_view text) override;
  bool directory_exists(std::string_view dos_path) override;
  std::optional<std::string> case_twin_taken(std::string_view dos_path) override;
  bool make_directory(std::string_view dos_path) override;
  std::unique_ptr<DirectoryLock> lock_directory() override;
  void catch_interrupts() override;
  int interrupt_signal() override;
  bool is_host_directory(std::string_view host_path) override;
  std::unique_ptr<CreationWatch> watch_current_directory() override;
  bool interpreter_is_builtin() override;

  // How long lock_directory waits for another run (tests shorten it).
  void set_lock_wait(std::chrono::milliseconds wait) { lock_wait_ = wait; }

  // The path resolver, shared with the batch interpreter.
  HostPaths& paths() { return *paths_; }

 private:
  // The COMSPEC program, or command.com along PATH; none for the built-in interpreter.
  std::optional<std::string> interpreter_program();
  // Whether this is a Windows host, where every interpreter but COMMAND.COM follows cmd.exe.
  static const bool WINDOWS_HOST;

  // Before paths_, which may still be taking stamps on it when it goes.
  std::unique_ptr<TaskPool> pool_;  // takes stamps ahead (TRELK_THREADS=1: serially)
  std::unique_ptr<HostPaths> paths_;
  CompileSteps steps_;  // of the batch file run next
  StepReports reports_;  // what the built-in interpreter saw of the last run's steps
  StepSink* sink_ = nullptr;  // told of each step as it finishes, or none
  std::chrono::milliseconds lock_wait_{2000};
};

}  // namespace platform
