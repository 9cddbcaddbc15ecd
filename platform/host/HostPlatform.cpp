// The services both hosts give alike; the OS halves in posix/ and windows/
// make files, start programs and lock the directory.
#include "platform/host/HostPlatform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/InterpreterKind.h"
#include "platform/PathVariable.h"
#include "platform/host/HostCreationWatch.h"
#include "platform/host/HostCodePage.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/host/InterruptSignal.h"
#include "platform/TaskPool.h"

namespace platform {

HostPlatform::~HostPlatform() = default;

std::unique_ptr<TextReader> HostPlatform::open_read(std::string_view dos_path) {
  auto host = paths_->resolve_file(dos_path);
  if (!host) return nullptr;
  auto data = read_host_file(*host);
  if (!data) return nullptr;
  return std::make_unique<TextReader>(dos_text_of_file(std::move(*data)));
}

std::optional<FileStamp> HostPlatform::find_first(std::string_view dos_path) { return paths_->find_first(dos_path); }

std::optional<std::uint64_t> HostPlatform::file_size(std::string_view dos_path) {
  auto host = paths_->resolve_file(dos_path);
  if (!host) return std::nullopt;
  return host_file_size(*host);
}

void HostPlatform::prefetch_stamps(const std::vector<StampBatch>& batches) { paths_->prefetch(batches, *pool_); }

void HostPlatform::prepare_prefetch(const std::vector<StampBatch>& first) {
  paths_->prepare_prefetch(first, *pool_);
}

// COMSPEC, else COMMAND.COM along PATH.
std::optional<std::string> HostPlatform::interpreter_program() {
  if (auto comspec = get_env("COMSPEC"); comspec && !comspec->empty())
    if (auto program = paths_->resolve_file(*comspec)) return program;
  if (auto path = get_env("PATH"))
    for (const auto& dir : path_directories(*path))
      if (auto program = paths_->resolve_file(dir + "\\COMMAND.COM")) return program;
  return std::nullopt;
}

bool HostPlatform::interpreter_is_nt() {
  // Only COMSPEC can name another interpreter: what the PATH gives is a
  // COMMAND.COM, and the built-in interpreter follows COMMAND.COM too, so
  // the PATH's directories need not be read for the answer.
  auto comspec = get_env("COMSPEC");
  if (!comspec || comspec->empty()) return false;
  std::optional<std::string> program = paths_->resolve_file(*comspec);
  return program && is_nt_interpreter(*program, WINDOWS_HOST);
}

bool HostPlatform::interpreter_is_builtin() { return !interpreter_program(); }

std::unique_ptr<CreationWatch> HostPlatform::watch_current_directory() {
  return std::make_unique<HostCreationWatch>();
}

void HostPlatform::print(std::string_view text) {
  // On Windows standard output is in the C runtime's text mode: each '\n' goes out as CR LF.
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void HostPlatform::print_error(std::string_view text) {
  // Standard output is buffered: what it holds comes first, as it was said first.
  std::fflush(stdout);
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

std::optional<std::string> HostPlatform::case_twin_taken(std::string_view dos_path) {
  return paths_->case_twin_taken(dos_path);
}

bool HostPlatform::directory_exists(std::string_view dos_path) {
  const std::optional<std::string> host = paths_->resolve_existing(dos_path);
  return host && is_host_directory(*host);
}

bool HostPlatform::make_directory(std::string_view dos_path) {
  const std::optional<std::string> host = paths_->resolve_for_create(dos_path);
  if (!host) return false;
  std::error_code failed;
  const bool made = std::filesystem::create_directory(*host, failed) && !failed;
  if (made) paths_->note_created(*host);
  return made;
}

void HostPlatform::catch_interrupts() { platform::catch_interrupts(); }

int HostPlatform::interrupt_signal() { return platform::interrupt_signal(); }

}  // namespace platform
