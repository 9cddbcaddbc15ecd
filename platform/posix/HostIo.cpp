// POSIX: descriptors are opened close-on-exec, a step's captured output goes
// to a memory file, and the start directory is held open, so that going back
// works even when it was renamed meanwhile.
#include "platform/batch/HostIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform::batch {

int open_input(const std::string& host_path) { return ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC); }

int open_null_input() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

bool close_descriptor(int fd) { return ::close(fd) == 0; }

int open_memory_file() { return ::memfd_create("trelk-step-output", MFD_CLOEXEC); }

bool rewind_descriptor(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

long read_descriptor(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }

std::string console_text(std::string program_output) { return program_output; }

std::string current_directory() {
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return {};
  return here;
}

struct StartDirectory::Place {
  int fd = -1;
};

StartDirectory::StartDirectory() : place_(std::make_unique<Place>()) {
  place_->fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

StartDirectory::~StartDirectory() {
  if (place_->fd >= 0) ::close(place_->fd);
}

bool StartDirectory::known() const { return place_->fd >= 0; }

bool StartDirectory::go_back() {
  char here[PATH_MAX];
  char there[PATH_MAX];
  if (::getcwd(here, sizeof here) && ::fchdir(place_->fd) == 0 && ::getcwd(there, sizeof there))
    return std::string_view(here) != std::string_view(there);
  return true;
}

FileKind file_kind(const std::string& host_path) {
  struct stat st{};
  if (::stat(host_path.c_str(), &st) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::normal;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::optional<std::vector<std::string>> directory_names(const std::string& host_dir) {
  DIR* d = ::opendir(host_dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

bool is_host_program(const std::string& host_path) { return ::access(host_path.c_str(), X_OK) == 0; }

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool is_current_directory(const std::string& host_dir) {
  char here[PATH_MAX];
  char there[PATH_MAX];
  return ::realpath(".", here) && ::realpath(host_dir.c_str(), there) && std::string_view(here) == there;
}

std::size_t root_length(const std::string& host_path) { return !host_path.empty() && host_path[0] == '/' ? 1 : 0; }

bool source_attributes(const std::string& host_path, SourceAttributes& out) {
  struct stat st{};
  if (::stat(host_path.c_str(), &st) != 0) return false;
  out.mode = st.st_mode & 0777;
  out.time = st.st_mtim.tv_sec;
  out.time_ns = st.st_mtim.tv_nsec;
  return true;
}

bool set_write_time(int fd, const SourceAttributes& source) {
  struct timespec times[2] = {{0, UTIME_NOW}, {}};
  times[1].tv_sec = static_cast<time_t>(source.time);
  times[1].tv_nsec = static_cast<long>(source.time_ns);
  return ::futimens(fd, times) == 0;
}

std::int64_t descriptor_size(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool cut_back(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool remove_file(const std::string& host_path) { return ::unlink(host_path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool change_directory(const std::string& host_dir) { return ::chdir(host_dir.c_str()) == 0; }

bool make_directory(const std::string& host_dir) { return ::mkdir(host_dir.c_str(), 0777) == 0; }

bool remove_directory(const std::string& host_dir) { return ::rmdir(host_dir.c_str()) == 0; }

}  // namespace platform::batch
