#include "platform/host/HostPlatform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "platform/batch/BatchInterpreter.h"
#include "platform/host/ChildProcesses.h"
#include "platform/host/HostDirectoryLock.h"
#include "platform/host/HostCreationWatch.h"
#include "platform/DosPath.h"
#include "platform/OwnFileNames.h"
#include "platform/host/HostFile.h"
#include "platform/host/HostPaths.h"
#include "platform/InterpreterKind.h"
#include "platform/host/InterruptSignal.h"
#include "platform/tasks/ThreadTaskPool.h"
#include "platform/batch/ProgramSearch.h"

extern char** environ;

namespace platform {

namespace {

// A file opened for writing on the host; remembers any failed write so that
// close() can report lost data instead of pretending success.
class HostWriter : public TextWriter {
 public:
  HostWriter(HostPaths& paths, std::string host_path, std::FILE* file)
      : paths_(paths), host_path_(std::move(host_path)), file_(file) {
    // The preprocessed command file runs to megabytes: a few large writes,
    // not many small ones. The buffer is given, as the C library takes the
    // size asked for only with one (else it picks the file system's block).
    std::setvbuf(file_, buffer_.get(), _IOFBF, BUFFER_SIZE);
  }
  ~HostWriter() override { close(); }

  bool close() override {
    if (file_ == nullptr) return ok_;
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    paths_.note_written(host_path_);
    return ok_;
  }
  std::string failure_reason() const override { return reason_; }
  bool flush() override {
    if (file_ == nullptr) return ok_;
    if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
    return ok_;
  }
  bool close_synced() override {
    if (file_ == nullptr) return ok_;
    if (std::fflush(file_) != 0 || std::ferror(file_) || ::fsync(::fileno(file_)) != 0) fail();
    return close();
  }

 protected:
  void write_raw(std::string_view bytes) override {
    if (file_ == nullptr || bytes.empty()) return;
    // One thread writes each file: the stream lock fwrite takes per call buys nothing.
    if (::fwrite_unlocked(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
  }

 private:
  // Notes the first failure and its reason.
  void fail() {
    if (ok_ && errno != 0) reason_ = std::strerror(errno);
    ok_ = false;
  }

  static constexpr std::size_t BUFFER_SIZE = 1 << 16;
  HostPaths& paths_;
  std::string host_path_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(BUFFER_SIZE);  // outlives file_
  std::FILE* file_;
  bool ok_ = true;
  std::string reason_;
};

// The signals that interrupt a run.
sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Starts a program with "/c" and the text in a process group of its own,
// registered so that an interrupt is passed on to it (and to what it runs);
// waits, and gives its exit code; -1 when it could not be started.
int spawn_and_wait(const std::string& program, std::string_view text) {
  std::string slash_c = "/c";
  std::string argument(text);
  std::string name = program;
  char* argv[] = {name.data(), slash_c.data(), argument.data(), nullptr};
  // Interrupts wait until the child is registered: one arriving in between
  // would otherwise reach nobody.
  sigset_t blocked = interrupt_set(), old;
  ::sigprocmask(SIG_BLOCK, &blocked, &old);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &old);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  pid_t pid;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc == 0) child_started(pid);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0) return -1;
  int status = 0;
  int result = -1;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  child_ended(pid);
  if (status != -1 && WIFEXITED(status)) result = WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) result = 128 + WTERMSIG(status);
  return result;
}

// The pool that takes stamps ahead, its threads started at once, while the
// run reads its command file. They take no signal: an interrupt must reach
// the thread that waits for the keyboard or has just started a program,
// whatever the pool's threads are doing (or waiting for) then.
std::unique_ptr<TaskPool> stamp_pool() {
  auto pool = std::make_unique<ThreadTaskPool>(ThreadTaskPool::default_threads(), [] {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  });
  pool->prepare();
  return pool;
}

}  // namespace

const bool HostPlatform::WINDOWS_HOST = false;

HostPlatform::HostPlatform()
    : pool_(stamp_pool()),
      paths_(std::make_unique<HostPaths>()) {
  // Planning starts no program: directories are watched only once the built-in interpreter runs.
  paths_->watch_directories(false);
  // A file-size limit is a write error like a full disk, not the end of the
  // process. Caught rather than ignored: a caught signal is at its default
  // again in every program started, as it would be without TRELK.
  struct sigaction action{};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

std::unique_ptr<TextWriter> HostPlatform::create(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  if (!host) return nullptr;
  // Every file made here is one of TRELK's or TRELKCON's own: made fresh,
  // never written through a link or into whatever else bears the name.
  int fd = create_fresh_host_file(*host, 0666);
  if (fd < 0) {
    paths_->note_removed(*host);  // the old entry may be gone even so
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(host->c_str());
    paths_->note_removed(*host);
    return nullptr;
  }
  paths_->note_created(*host);
  return std::make_unique<HostWriter>(*paths_, *host, file);
}

bool HostPlatform::remove(std::string_view dos_path) {
  // The entry of that name, also a symbolic link whose target is gone (a
  // lookup for files does not see it, yet it must not stay to be written through).
  auto host = paths_->resolve_for_create(dos_path);
  if (!host) return false;
  struct stat st;
  if (::lstat(host->c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return false;
  if (S_ISLNK(st.st_mode) && !paths_->resolve_file(dos_path) && !is_own_file_name(dos_path)) return false;
  if (::unlink(host->c_str()) != 0) return false;
  paths_->note_removed(*host);
  return true;
}

void HostPlatform::sync_current_directory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool HostPlatform::is_link(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  struct stat st;
  return host && ::lstat(host->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool HostPlatform::remove_link(std::string_view dos_path) {
  auto host = paths_->resolve_for_create(dos_path);
  struct stat st;
  if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  if (::unlink(host->c_str()) != 0) return false;
  paths_->note_removed(*host);
  return true;
}

bool HostPlatform::rename(std::string_view from, std::string_view to) {
  auto source = paths_->resolve_file(from);
  if (!source) return false;
  // DOS rename never replaces: a target in any letter case makes it fail.
  if (paths_->resolve_existing(to)) return false;
  auto target = paths_->resolve_for_create(to);
  if (!target) return false;
  int rc = ::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the no-replace flag: link then unlink never replaces either.
    rc = ::link(source->c_str(), target->c_str());
    if (rc == 0 && ::unlink(source->c_str()) != 0) {
      ::unlink(target->c_str());
      rc = -1;
    }
  }
  if (rc != 0) return false;
  paths_->note_removed(*source);
  paths_->note_created(*target);
  return true;
}

std::optional<std::string> HostPlatform::get_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int HostPlatform::run_interpreter(std::string_view text) {
  std::optional<std::string> program = interpreter_program();
  std::fflush(stdout);
  CompileSteps steps = std::move(steps_);
  steps_.clear();
  // The built-in interpreter runs program after program: watches keep the listings between them.
  if (!program) paths_->watch_directories(true);
  reports_.clear();
  int result = program ? spawn_and_wait(*program, text) : run_builtin_interpreter(*paths_, text, steps, reports_, sink_);
  std::fflush(stdout);
  paths_->revalidate();
  return result;
}

std::unique_ptr<DirectoryLock> HostPlatform::lock_directory() { return HostDirectoryLock::take(lock_wait_); }

bool HostPlatform::is_host_directory(std::string_view host_path) {
  struct stat st;
  return ::stat(std::string(host_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
