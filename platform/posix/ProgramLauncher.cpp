// Which launcher starts a program file on POSIX: Wine for a Windows
// program, the file itself for everything else.
#include "platform/batch/ProgramLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/DosPath.h"
#include "platform/PathVariable.h"
#include "platform/batch/DirectLauncher.h"
#include "platform/batch/Environment.h"
#include "platform/posix/WineLauncher.h"

namespace platform::batch {

namespace {

// Reads exactly size bytes at an offset of an open file.
bool read_at(int fd, off_t offset, void* into, std::size_t size) {
  ssize_t got = ::pread(fd, into, size, offset);
  return got == static_cast<ssize_t>(size);
}

// Whether a host path is a program file one may start.
bool is_program_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A host program of that name in one of PATH's host directories (as a
// host shell finds it), or none.
std::optional<std::string> find_on_path(const Environment& env, const std::string& name) {
  auto path = env.get("PATH");
  if (!path) return std::nullopt;
  for (const std::string& dir : path_directories(*path)) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
    if (is_program_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// Where Debian's and WineHQ's packages put wine: one there that PATH does
// not name is installed, only not found, which the message must tell apart.
std::optional<std::string> installed_wine() {
  for (const char* place : {"/usr/bin/wine", "/usr/local/bin/wine", "/opt/wine-stable/bin/wine",
                            "/opt/wine-devel/bin/wine", "/opt/wine-staging/bin/wine"})
    if (is_program_file(place)) return std::string(place);
  return std::nullopt;
}

}  // namespace

bool is_windows_program(const std::string& host_path) {
  std::string ext = dos_upper(split_path(host_path).extension);
  if (ext != ".COM" && ext != ".EXE") return false;
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char mz[2] = {};
  unsigned char at[4] = {};
  char pe[4] = {};
  bool windows = read_at(fd, 0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z' && read_at(fd, 0x3C, at, 4);
  if (windows) {
    // The offset is stored little-endian, whatever this host's byte order.
    std::uint32_t offset = at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    windows = read_at(fd, static_cast<off_t>(offset), pe, 4) && std::memcmp(pe, "PE\0\0", 4) == 0;
  }
  ::close(fd);
  return windows;
}

std::unique_ptr<ProgramLauncher> program_launcher(const std::string& host_path, const Environment& env) {
  if (!is_windows_program(host_path)) return std::make_unique<DirectLauncher>();
  std::string name = host_path.substr(host_path.find_last_of('/') + 1);
  std::optional<std::string> wine = find_on_path(env, "wine");
  return std::make_unique<WineLauncher>(dos_upper(name), wine, wine ? std::nullopt : installed_wine());
}

}  // namespace platform::batch
