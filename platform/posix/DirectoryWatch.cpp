#include "platform/posix/DirectoryWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Entries made, removed or renamed, and the directory's own end. Changes of
// a file's contents are not watched: nobody here caches them.
constexpr std::uint32_t WATCHED = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

}  // namespace

DirectoryWatch::DirectoryWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

int DirectoryWatch::add(const std::string& dir) {
  if (fd_ < 0) return -1;
  return ::inotify_add_watch(fd_, dir.c_str(), WATCHED);
}

void DirectoryWatch::remove(int watch) {
  if (fd_ >= 0 && watch >= 0) ::inotify_rm_watch(fd_, watch);
}

std::vector<DirectoryWatch::Event> DirectoryWatch::take() {
  std::vector<Event> events;
  if (fd_ < 0) return events;
  alignas(struct inotify_event) char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: the queue is empty
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      struct inotify_event e;
      std::memcpy(&e, buffer + at, sizeof e);
      const char* name = buffer + at + sizeof e;
      at += static_cast<ssize_t>(sizeof e + e.len);
      if (e.mask & IN_Q_OVERFLOW) {
        events.push_back({Event::What::overflow, -1, {}});
      } else if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        events.push_back({Event::What::gone, e.wd, {}});
      } else if (e.len > 0) {
        events.push_back({Event::What::entry, e.wd, std::string(name, strnlen(name, e.len))});
      }
    }
  }
  return events;
}

}  // namespace platform
