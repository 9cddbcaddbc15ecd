#include "platform/host/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/DosPath.h"
#include "platform/OwnFileNames.h"

namespace platform {

std::optional<std::string> read_host_file(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<char> chunk(1 << 16);
  while (true) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

std::optional<std::uint64_t> host_file_size(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool write_host_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int create_fresh_host_file(const std::string& host_path, unsigned mode) {
  struct stat st;
  if (::lstat(host_path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return -1;
    }
    if (::unlink(host_path.c_str()) != 0) return -1;
  }
  // Exclusive: should anything take the name in between, this fails rather
  // than writing into what the other put there.
  return ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int open_host_output(const std::string& host_path, bool append, unsigned mode) {
  if (!is_own_file_name(host_path))
    return ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), mode);
  if (!append) return create_fresh_host_file(host_path, mode);
  struct stat st;
  if (::lstat(host_path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return create_fresh_host_file(host_path, mode);
    if (!S_ISREG(st.st_mode)) {  // a device or pipe under our name: not ours to write
      errno = EEXIST;
      return -1;
    }
  }
  int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, mode);
  // A link put there since the look: replaced, never followed.
  if (fd < 0 && errno == ELOOP) return create_fresh_host_file(host_path, mode);
  return fd;
}

bool remove_partial_host_file(const std::string& host_path) {
  struct stat st;
  if (::lstat(host_path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  return ::unlink(host_path.c_str()) == 0;
}

}  // namespace platform
