#pragma once
// Starts a built program directly, without a shell: every argument reaches
// the program exactly as written. (Through a shell "/?" and "-?" are glob
// patterns, and a root directory holding "/c" turns "trelk /?" into /C.)
//
//   auto r = trelk_test::run_program(TRELKCON_EXE, {"/?"}, dir);
//   EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.out, ...);
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace trelk_test {

// What a run left: exit status (128 + signal when killed), standard output
// and standard error.
struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program with arguments (the program name is added as argv[0]) in the
// directory dir, with exactly the environment env when one is given (else the
// test's own), standard input from /dev/null. Killed after two minutes.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& dir,
                                 const std::optional<std::map<std::string, std::string>>& env = std::nullopt) {
  ProgramResult result;
  std::vector<std::string> arg_texts{program};
  arg_texts.insert(arg_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_texts;
  if (env)
    for (const auto& [name, value] : *env) env_texts.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  char** child_env = env ? envp.data() : environ;

  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::alarm(120);
    ::execve(argv[0], argv.data(), child_env);
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return result;
  }
  // Both pipes are read as data comes, so that neither can fill up and stall the program.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  char buffer[65536];
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      sinks[i]->append(buffer, static_cast<std::size_t>(n));
    }
  }
  for (const auto& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace trelk_test
