#include "platform/dosbox/DosboxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/host/ChildProcesses.h"
#include "platform/host/InterruptSignal.h"

namespace platform::batch {

namespace {

using Clock = std::chrono::steady_clock;

// How long DOSBox gets to close its files after SIGTERM before SIGKILL.
constexpr auto GRACE = std::chrono::milliseconds(1500);
// How long DOSBox may take, with its logo cut short, to come as far as the program.
constexpr auto START_LIMIT = std::chrono::seconds(5);
// How long to look for SDL's signal handler before the logo is left running.
constexpr auto LOGO_WATCH = std::chrono::seconds(5);

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Whether the process catches SIGINT (the SigCgt mask of /proc/PID/status).
bool catches_sigint(int pid) {
  int fd = ::open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string status;
  char buf[4096];
  ssize_t got;
  while ((got = ::read(fd, buf, sizeof buf)) > 0) status.append(buf, static_cast<std::size_t>(got));
  ::close(fd);
  std::size_t at = status.find("\nSigCgt:");
  if (at == std::string::npos) return false;
  unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  return (mask >> (SIGINT - 1)) & 1;
}

}  // namespace

DosboxProcess::DosboxProcess(const std::string& dosbox, const std::string& conf, const std::string& log_path,
                             const std::vector<std::string>& environment, bool skip_logo)
    : skip_logo_(skip_logo) {
  std::vector<std::string> argv_texts = {dosbox, "-conf", conf};
  std::vector<std::string> env_texts = environment;
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t parent = ::getpid();
  // Closed by the child's exec: until then the child is a copy of TRELK,
  // whose SIGINT handler would pass for DOSBox's and take the logo's signal.
  int exec_pipe[2] = {-1, -1};
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) exec_pipe[0] = exec_pipe[1] = -1;
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (exec_pipe[0] >= 0) ::close(exec_pipe[0]);
    // An ignored SIGINT (TRELK run under nohup or in a script's background)
    // would survive the exec, and SDL takes over only a signal left at its
    // default: the logo could not be cut short. In its own process group
    // DOSBox gets no SIGINT but TRELK's.
    ::signal(SIGINT, SIG_DFL);
    ::setpgid(0, 0);
    // DOSBox must never outlive TRELK, however TRELK ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    if (log_fd >= 0) {
      ::dup2(log_fd, 1);
      ::dup2(log_fd, 2);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (null_fd >= 0) ::close(null_fd);
  if (log_fd >= 0) ::close(log_fd);
  if (exec_pipe[1] >= 0) ::close(exec_pipe[1]);
  if (exec_pipe[0] >= 0) {
    // Nothing is ever written: the read ends when the child has exec'd or ended.
    char byte;
    while (pid > 0 && ::read(exec_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(exec_pipe[0]);
  }
  if (pid < 0) return;
  ::setpgid(pid, pid);  // also here, so that no signal finds it in TRELK's group
  pid_ = pid;
  child_started(pid_);
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

DosboxProcess::~DosboxProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(-pid_, SIGKILL);
    reap();
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

void DosboxProcess::reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  child_ended(pid_);
}

void DosboxProcess::skip_logo() {
  auto until = Clock::now() + LOGO_WATCH;
  while (Clock::now() < until) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      child_ended(pid_);
      return;
    }
    if (catches_sigint(pid_)) {
      ::kill(pid_, SIGINT);
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

DosboxProcess::Wait DosboxProcess::wait_exit(Clock::time_point until, const std::function<void()>& tick,
                                             bool stop_on_interrupt, const std::function<bool()>& done) {
  while (!reaped_) {
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_ || (got < 0 && errno == ECHILD)) {
      reaped_ = true;
      child_ended(pid_);
      break;
    }
    tick();
    // The interrupt was passed on to DOSBox already; it may not heed it.
    if (stop_on_interrupt && interrupt_signal() != 0) return Wait::Interrupted;
    if (done && done()) return Wait::Done;
    auto now = Clock::now();
    if (now >= until) return Wait::Deadline;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // What done waits for is looked at every millisecond: it ends a program.
    int most = done ? 1 : 20;
    int slice = static_cast<int>(left < most ? left + 1 : most);
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, slice);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(slice < 5 ? slice : 5));
    }
  }
  tick();
  return Wait::Exited;
}

DosboxProcess::End DosboxProcess::wait(Clock::duration limit, const std::function<void()>& tick,
                                       const std::function<bool()>& started) {
  return wait_until(limit, tick, started, {});
}

void DosboxProcess::pause() {
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGSTOP);
}

void DosboxProcess::resume() {
  if (pid_ > 0 && !reaped_) ::kill(-pid_, SIGCONT);
}

bool DosboxProcess::alive() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    child_ended(pid_);
    return false;
  }
  return true;
}

DosboxProcess::End DosboxProcess::wait_until(Clock::duration limit, const std::function<void()>& tick,
                                             const std::function<bool()>& started,
                                             const std::function<bool()>& done) {
  if (pid_ <= 0) return End::NotStarted;
  auto deadline = Clock::now() + limit;
  Wait result = Wait::Done;
  if (skip_logo_) {
    skip_logo_ = false;
    skip_logo();
    // SDL's handler takes a lock: a signal that lands while the lock is held
    // freezes DOSBox for good. A start that takes this long is taken for that.
    auto until = std::min(deadline, Clock::now() + START_LIMIT);
    result = wait_exit(until, tick, true, started);
    if (result == Wait::Deadline && !started()) {
      ::kill(-pid_, SIGKILL);
      reap();
      return End::Stuck;
    }
  }
  if (result != Wait::Exited && result != Wait::Interrupted) result = wait_exit(deadline, tick, true, done);
  if (result == Wait::Exited) return End::Exited;
  if (result == Wait::Done) return End::Done;
  ::kill(-pid_, SIGTERM);
  if (wait_exit(Clock::now() + GRACE, tick, false) != Wait::Exited) {
    ::kill(-pid_, SIGKILL);
    reap();
  }
  return result == Wait::Interrupted ? End::Interrupted : End::TimedOut;
}

}  // namespace platform::batch
