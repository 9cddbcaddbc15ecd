// Windows twin of platform/posix/HostPlatform.cpp: the same services on Win32.
#include "platform/host/HostPlatform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/batch/BatchInterpreter.h"
#include "platform/DosPath.h"
#include "platform/host/HostCreationWatch.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/InterpreterKind.h"
#include "platform/OwnFileNames.h"
#include "platform/host/InterruptSignal.h"
#include "platform/tasks/ThreadTaskPool.h"
#include "platform/batch/ProgramSearch.h"
#include "platform/windows/HostWriter.h"
#include "platform/windows/NameLinks.h"
#include "platform/windows/WideNames.h"
#include "platform/windows/WindowsProcess.h"

namespace platform {

namespace {

// The directory lock: a named mutex for the current directory's full path.
// Named objects are the system's and go with the process however it ends
// (an abandoned mutex counts as free), and no lock file is left behind.
// It keeps runs on this machine apart, not runs of two machines on a share.
class WindowsDirectoryLock : public DirectoryLock {
 public:
  explicit WindowsDirectoryLock(HANDLE mutex) : mutex_(mutex) {}
  ~WindowsDirectoryLock() override {
    if (mutex_ != nullptr) {
      ::ReleaseMutex(mutex_);
      ::CloseHandle(mutex_);
    }
  }

 private:
  HANDLE mutex_;
};

// The name of the mutex for a directory: its identity, the volume's serial
// number and the directory's file index, so that every spelling of it (an
// 8.3 name, a second drive letter, another path to the same place) meets the
// same lock; where the identity cannot be had, a hash of its upper-cased
// full path (a name may not hold "\" and is short).
std::string lock_name() {
  HANDLE handle = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (known) {
      char name[80];
      std::snprintf(name, sizeof name, "TRELK-directory-%08lx-%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
                    static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
      return name;
    }
  }
  char here[MAX_PATH * 4];
  DWORD n = ::GetFullPathNameA(".", sizeof here, here, nullptr);
  std::string dir = n > 0 && n < sizeof here ? dos_upper(std::string_view(here, n)) : std::string(".");
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : dir) hash = (hash ^ (c == '/' ? '\\' : c)) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "TRELK-directory-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

const bool HostPlatform::WINDOWS_HOST = true;

HostPlatform::HostPlatform()
    : pool_(std::make_unique<ThreadTaskPool>(ThreadTaskPool::default_threads())),
      paths_(std::make_unique<HostPaths>()) {}

std::unique_ptr<TextWriter> HostPlatform::create(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  if (!host) return nullptr;
  // Every file made here is one of TRELK's or TRELKCON's own: made fresh,
  // never written through a link or into whatever else bears the name; in
  // binary, so that the CR LF ends the writer makes are the file's bytes.
  int fd = create_fresh_host_file(*host, 0666);
  if (fd < 0) {
    paths_->note_removed(*host);  // the old entry may be gone even so
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "wb");
  if (file == nullptr) {
    ::_close(fd);
    ::DeleteFileW(windows::file_name(*host).c_str());
    paths_->note_removed(*host);
    return nullptr;
  }
  // The preprocessed command file runs to megabytes: a few large writes, not many small ones.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
  paths_->note_created(*host);
  return std::make_unique<windows::HostWriter>(*paths_, *host, file);
}

// Windows has no call made for a directory's entries as such: a flush of the
// directory's own handle asks the file system to put them on the disk (the
// journal's new name among them). Adding a file is the least access a flush
// is let through with. Where the file system flushes no directory, or the
// handle is not given, the entries reach the disk in the system's own time,
// as they would unasked.
void HostPlatform::sync_current_directory() {
  HANDLE here = ::CreateFileW(L".", FILE_ADD_FILE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(here);
  ::CloseHandle(here);
}

bool HostPlatform::is_link(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  return host && windows::link_at(*host) != windows::LinkKind::none;
}

bool HostPlatform::remove_link(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  if (!host || !windows::remove_link_at(*host)) return false;
  paths_->note_removed(*host);
  return true;
}

bool HostPlatform::remove(std::string_view dos_path) {
  if (auto host = paths_->resolve_file(dos_path)) {
    if (!::DeleteFileW(windows::file_name(*host).c_str())) return false;
    paths_->note_removed(*host);
    return true;
  }
  // A link of a file whose target is gone is no file to be found, yet under
  // one of TRELK's own names it must not stay to be written through.
  if (!is_own_file_name(dos_path)) return false;
  auto host = paths_->resolve_for_create(dos_path);
  if (!host || windows::link_at(*host) != windows::LinkKind::file || !windows::remove_link_at(*host)) return false;
  paths_->note_removed(*host);
  return true;
}

bool HostPlatform::rename(std::string_view from, std::string_view to) {
  auto source = paths_->resolve_file(from);
  if (!source) return false;
  if (paths_->resolve_existing(to)) return false;
  auto target = paths_->resolve_for_create(to);
  if (!target) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists,
  // however it came to exist since the check above. Written through, so
  // that a move the system carries out as a copy is on the disk when it
  // returns; a rename within a volume is put there by the directory's flush
  // (sync_current_directory) where the caller needs it.
  if (!::MoveFileExW(windows::file_name(*source).c_str(), windows::file_name(*target).c_str(), MOVEFILE_WRITE_THROUGH))
    return false;
  paths_->note_removed(*source);
  paths_->note_created(*target);
  return true;
}

std::optional<std::string> HostPlatform::get_env(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  // Taken wide and given as DOS text: a value the console's code page spells
  // as the command file does (PRG=C:\Müll), whatever the ANSI code page.
  std::wstring key = windows::wide_dos(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return windows::narrow_dos(value);
    }
    value.resize(n);
  }
}

int HostPlatform::run_interpreter(std::string_view text) {
  std::optional<std::string> program = interpreter_program();
  CompileSteps steps = std::move(steps_);
  steps_.clear();
  reports_.clear();
  std::fflush(stdout);
  int result;
  if (program) {
    // The program's name is a host path, the rest DOS text, as the batch file is.
    std::wstring line = windows::program_word(*program) + windows::wide_dos(" /c " + std::string(text));
    windows::ProcessResult r =
        windows::run_process(*program, line, nullptr, ::GetStdHandle(STD_INPUT_HANDLE),
                             ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE));
    result = r.started ? static_cast<int>(r.exit_code & 0x7fffffff) : -1;
  } else {
    result = run_builtin_interpreter(*paths_, text, steps, reports_, sink_);
  }
  std::fflush(stdout);
  paths_->revalidate();
  return result;
}

std::unique_ptr<DirectoryLock> HostPlatform::lock_directory() {
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, lock_name().c_str());
  // No named objects to be had: a lock that holds nothing, as on a file
  // system that cannot lock.
  if (mutex == nullptr) return std::make_unique<WindowsDirectoryLock>(nullptr);
  DWORD waited = ::WaitForSingleObject(mutex, static_cast<DWORD>(lock_wait_.count()));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return std::make_unique<WindowsDirectoryLock>(mutex);
  ::CloseHandle(mutex);
  return nullptr;
}

bool HostPlatform::is_host_directory(std::string_view host_path) {
  DWORD a = ::GetFileAttributesW(windows::file_name(host_path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
