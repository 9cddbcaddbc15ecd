#include "platform/posix/WineLauncher.h"

#include "platform/batch/Environment.h"

namespace platform::batch {

std::string WineLauncher::refusal() const {
  if (wine_) return {};
  if (installed_)
    return program_name_ + " is a Windows program: running it needs Wine, which is installed as " + *installed_ +
           " but not found on PATH";
  return program_name_ + " is a Windows program: running it needs Wine, which is not installed "
                         "(Debian and Ubuntu: sudo apt-get install wine)";
}

std::string WineLauncher::argument(HostPaths& paths, std::string_view word) const {
  std::string host = host_argument(paths, word);
  std::string slashed(word);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // host_argument changed nothing but the separators: no name the host
  // spells otherwise, and Wine finds names whatever their letter case.
  if (host == slashed) return std::string(word);
  std::string windows = host[0] == '/' ? "Z:" + host : host;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

StartedProgram WineLauncher::start(const std::string& host_path, const std::vector<std::string>& arguments,
                                   const Environment& env, const ProgramStreams& streams) const {
  if (!wine_) return {};
  std::vector<std::string> wine_arguments;
  wine_arguments.reserve(arguments.size() + 1);
  wine_arguments.push_back(host_path);
  wine_arguments.insert(wine_arguments.end(), arguments.begin(), arguments.end());
  // Wine's own debugging lines would fill the console of every build; a
  // user who wants them sets WINEDEBUG.
  if (env.get("WINEDEBUG")) return start_host_program(*wine_, wine_arguments, env, streams);
  Environment quiet = env;
  quiet.set("WINEDEBUG", "-all");
  return start_host_program(*wine_, wine_arguments, quiet, streams);
}

}  // namespace platform::batch
