#include "platform/batch/HostProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "platform/host/ChildProcesses.h"
#include "platform/DosPath.h"
#include "platform/host/HostPaths.h"
#include "platform/batch/Environment.h"
#include "platform/batch/FilePattern.h"

namespace platform::batch {

namespace {

// A relative argument stays relative: the host path is cut after the current
// directory, so that a compiler's messages name "main.c", not a long path.
std::string as_written(std::string host, std::string_view argument) {
  bool absolute = !argument.empty() && (argument[0] == '\\' || argument[0] == '/');
  bool drive = argument.size() >= 2 && argument[1] == ':';
  if (absolute || drive) return host;
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return host;
  std::string prefix(here);
  if (host == prefix) return ".";
  if (prefix != "/") prefix.push_back('/');
  if (host.size() > prefix.size() && host.compare(0, prefix.size(), prefix) == 0)
    return host.substr(prefix.size());
  return host;
}

}  // namespace

std::string host_argument(HostPaths& paths, std::string_view argument) {
  std::string converted(argument);
  for (char& c : converted)
    if (c == '\\') c = '/';
  if (argument.empty()) return converted;
  if (auto host = paths.resolve_existing(argument)) return as_written(*host, argument);
  PatternParts parts = split_pattern(argument);
  if (!parts.directory.empty() && !parts.name.empty()) {
    if (auto dir = resolve_directory(paths, parts.directory))
      return as_written(host_join(*dir, parts.name), argument);
  }
  return converted;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The signals that end TRELK: held back while a child is started and
// registered, so that a signal cannot fall between the two and miss it.
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

// posix_spawn's settings for a child: its own process group, every signal
// at its default and none blocked (whatever TRELK itself catches or holds),
// and standard input and output replaced where asked.
class SpawnSetup {
 public:
  SpawnSetup(int in_fd, int out_fd, int err_fd) {
    ok_ = ::posix_spawnattr_init(&attr_) == 0;
    files_ok_ = ::posix_spawn_file_actions_init(&files_) == 0;
    ok_ = ok_ && files_ok_;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ = ok_ && ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF) == 0;
    ok_ = ok_ && ::posix_spawnattr_setpgroup(&attr_, 0) == 0;
    ok_ = ok_ && ::posix_spawnattr_setsigmask(&attr_, &none) == 0;
    ok_ = ok_ && ::posix_spawnattr_setsigdefault(&attr_, &all) == 0;
    if (in_fd >= 0) ok_ = ok_ && ::posix_spawn_file_actions_adddup2(&files_, in_fd, 0) == 0;
    if (out_fd >= 0) ok_ = ok_ && ::posix_spawn_file_actions_adddup2(&files_, out_fd, 1) == 0;
    if (err_fd >= 0) ok_ = ok_ && ::posix_spawn_file_actions_adddup2(&files_, err_fd, 2) == 0;
  }
  ~SpawnSetup() {
    if (files_ok_) ::posix_spawn_file_actions_destroy(&files_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ok() const { return ok_; }
  // Starts the program; the pid, or the errno of a failed start (negated).
  int spawn(char* const argv[], char* const envp[]) {
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, argv[0], &files_, &attr_, argv, envp);
    return err == 0 ? static_cast<int>(pid) : -err;
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t files_;
  bool ok_ = false;
  bool files_ok_ = false;
};

}  // namespace

StartedProgram start_host_program(const std::string& host_path, const std::vector<std::string>& arguments,
                                  const Environment& env, const ProgramStreams& streams) {
  StartedProgram started;
  std::vector<std::string> argv_texts;
  argv_texts.reserve(arguments.size() + 2);
  argv_texts.push_back(host_path);
  for (const std::string& a : arguments) argv_texts.push_back(a);
  std::vector<std::string> env_texts = env.to_strings();
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  int out_fd = streams.out_fd;
  int null_fd = -1;
  if (streams.out_null) {
    null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    out_fd = null_fd;
  }
  std::fflush(stdout);
  sigset_t ending = ending_signals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  {
    SpawnSetup setup(streams.in_fd, out_fd, streams.err_fd);
    int got = setup.ok() ? setup.spawn(argv.data(), envp.data()) : -EINVAL;
    std::string ext = dos_upper(split_path(host_path).extension);
    if (got == -ENOEXEC && ext != ".COM" && ext != ".EXE") {
      // A script without "#!": run by the shell, as the host's shells do.
      argv_texts.insert(argv_texts.begin(), "/bin/sh");
      std::vector<char*> shell_argv = pointers(argv_texts);
      got = setup.spawn(shell_argv.data(), envp.data());
    }
    if (got > 0) {
      started.pid = got;
      child_started(got);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (null_fd >= 0) ::close(null_fd);
  return started;
}

namespace {

// The controlling terminal, opened for as long as a program may need it.
class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool present() const { return fd_ >= 0; }
  // Whether this process's group is in the terminal's foreground.
  bool held() const { return fd_ >= 0 && ::tcgetpgrp(fd_) == ::getpgrp(); }
  // Puts a process group in the foreground; from the background that is
  // only allowed with SIGTTOU held back.
  void give(pid_t group) const {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(fd_, group);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

 private:
  int fd_;
};

}  // namespace

ProgramResult wait_host_program(const StartedProgram& program) {
  ProgramResult result;
  if (program.pid <= 0) return result;
  int status = 0;
  std::unique_ptr<Terminal> terminal;  // once the program was given the terminal
  for (;;) {
    if (::waitpid(program.pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    int sig = WSTOPSIG(status);
    if (sig == SIGTTIN || sig == SIGTTOU) {
      // Outside TRELK's process group, a program that reads the console (or
      // writes to it under "stty tostop") is stopped: it gets the terminal,
      // as a shell gives it to the job in the foreground, and goes on. When
      // TRELK itself is in the background, it stops as well until brought back.
      if (terminal) continue;  // stopped again with the terminal in its hands: not ours to undo
      auto tty = std::make_unique<Terminal>();
      if (!tty->present()) continue;  // nothing to give: it stays stopped, as it would in a shell
      if (!tty->held()) ::kill(::getpid(), sig);
      if (!tty->held()) continue;
      tty->give(program.pid);
      terminal = std::move(tty);
      ::kill(-program.pid, SIGCONT);
    } else if (sig == SIGTSTP && terminal) {
      // Ctrl-Z while the program held the terminal: the whole run stops, and goes on together.
      terminal->give(::getpgrp());
      ::kill(::getpid(), SIGTSTP);
      terminal->give(program.pid);
      ::kill(-program.pid, SIGCONT);
    }
  }
  if (terminal) {
    terminal->give(::getpgrp());
    // Ctrl-C reached only the program while it held the terminal: it was meant for the whole run.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ::kill(::getpid(), SIGINT);
  }
  child_ended(program.pid);
  result.started = true;
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exit_code = 128 + WTERMSIG(status) > 255 ? 255 : 128 + WTERMSIG(status);
  else
    result.exit_code = 255;
  return result;
}

}  // namespace platform::batch
