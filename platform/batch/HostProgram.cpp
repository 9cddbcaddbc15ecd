#include "platform/batch/HostProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/DosPath.h"
#include "platform/HostPaths.h"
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

}  // namespace

ProgramResult run_host_program(const std::string& host_path,
                               const std::vector<std::string>& arguments,
                               const Environment& env, int in_fd, int out_fd, bool out_null) {
  ProgramResult result;
  // Everything the child needs is made before the fork.
  std::vector<std::string> argv_texts;
  argv_texts.push_back(host_path);
  for (const std::string& a : arguments) argv_texts.push_back(a);
  std::vector<std::string> shell_texts;
  shell_texts.push_back("/bin/sh");
  for (const std::string& a : argv_texts) shell_texts.push_back(a);
  std::vector<std::string> env_texts = env.to_strings();
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> shell_argv = pointers(shell_texts);
  std::vector<char*> envp = pointers(env_texts);
  std::string ext = dos_upper(split_path(host_path).extension);
  bool may_use_shell = ext != ".COM" && ext != ".EXE";

  int null_fd = -1;
  if (out_null) {
    null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    out_fd = null_fd;
  }
  // The child reports a failed exec through this pipe; success closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (null_fd >= 0) ::close(null_fd);
    return result;
  }
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (in_fd >= 0) ::dup2(in_fd, 0);
    if (out_fd >= 0) ::dup2(out_fd, 1);
    ::execve(argv[0], argv.data(), envp.data());
    if (errno == ENOEXEC && may_use_shell) ::execve("/bin/sh", shell_argv.data(), envp.data());
    int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) {
    ::close(report[0]);
    return result;
  }
  int err = 0;
  ssize_t got;
  do got = ::read(report[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof err)) return result;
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
