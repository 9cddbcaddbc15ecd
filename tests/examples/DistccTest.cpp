// hello-c's distcc recipe for real: a distccd on 127.0.0.1 only, started and
// ended by the test, and the example built through it with parallel steps.
// Skipped (with the reason) where distcc or cc is missing; CI installs them.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

// A port on 127.0.0.1 that nobody listens on just now.
int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) ::close(s);
  return port;
}

// A distccd in a process group of its own, listening on 127.0.0.1 only and
// logging into a file; the whole group is ended when the object goes. The
// daemon's workers would outlive it as orphans: this process takes them in
// (a subreaper) so that it can wait for every one.
class Daemon {
 public:
  explicit Daemon(const std::string& log) : log_(log) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int attempt = 0; attempt < 5 && !listening(); ++attempt) {
      stop();
      port_ = free_port();
      start();
      for (int i = 0; i < 100 && !listening() && alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Daemon() {
    stop();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool listening() const { return pid_ > 0 && log().find("listening on 127.0.0.1:" + std::to_string(port_)) != std::string::npos; }
  int port() const { return port_; }
  std::string log() const { return read_file(log_).value_or(""); }

 private:
  void start() {
    std::string port = std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = ::open("/dev/null", O_RDONLY);
      if (fd < 0 || in < 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execlp("distccd", "distccd", "--daemon", "--no-detach", "--listen", "127.0.0.1", "--allow", "127.0.0.1",
               "--port", port.c_str(), "--jobs", "4", "--log-stderr", "--log-level=info", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  bool alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(-pid_, SIGKILL);  // whatever of the group is left
    while (::waitpid(-pid_, nullptr, 0) > 0 || errno == EINTR) {
    }
    pid_ = -1;
  }

  std::string log_;
  int port_ = -1;
  pid_t pid_ = -1;
};

// Runs a shell command line in dir; its exit status and what it printed.
std::pair<int, std::string> run_in(const std::string& dir, const std::string& command) {
  std::string out = dir + "/../run.log";
  int rc = std::system(("cd '" + dir + "' && " + command + " > '" + out + "' 2>&1").c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(out).value_or("")};
}

TEST(DistccExample, BuildsThroughADaemonOnTheLoopbackAddress) {
  for (const char* tool : {"distcc", "distccd", "cc"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed (tools/install-deps.sh installs distcc)";
  testsupport::TempDir top;
  ASSERT_FALSE(top.path().empty());
  std::string dir = top.at("hello-c");
  fs::copy(std::string(TRELK_SOURCE_DIR) + "/examples/hello-c", dir, fs::copy_options::recursive);
  fs::create_directories(top.at("distcc-state"));  // distcc's own state, kept out of $HOME
  Daemon daemon(top.at("distccd.log"));
  ASSERT_TRUE(daemon.listening()) << daemon.log();

  // No fallback: a compile the daemon did not do fails instead of being done here.
  std::string env = "env -u PRG -u INCLUDE -u OBJ -u LIB -u COMSPEC TRELK_JOBS=4 DISTCC_FALLBACK=0 "
                    "DISTCC_DIR='" + top.at("distcc-state") + "' DISTCC_HOSTS=127.0.0.1:" +
                    std::to_string(daemon.port()) + "/4 ";
  auto [status, output] = run_in(dir, env + "'" + TRELK_EXE + "' distcc && ./hello TRELK");
  EXPECT_EQ(status, 0) << output << daemon.log();
  EXPECT_NE(output.find("Hello, TRELK"), std::string::npos) << output;
  std::string log = daemon.log();
  for (const char* source : {"main.c", "greet.c", "count.c"}) {
    std::string done = std::string(source) + " on localhost completed ok";
    EXPECT_NE(log.find(done), std::string::npos) << source << " not compiled by the daemon:\n" << log;
  }
}

}  // namespace
