#include "platform/HostCreationWatch.h"

#include <unistd.h>

#include <cerrno>

#include "platform/DosPath.h"

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace platform {

#ifdef __linux__

HostCreationWatch::HostCreationWatch() {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0 && ::inotify_add_watch(fd_, ".", IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

HostCreationWatch::~HostCreationWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void HostCreationWatch::drain() {
  alignas(struct inotify_event) char buffer[16384];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) lost_ = true;
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) lost_ = true;
      if (event->len > 0) names_.insert(dos_upper(std::string_view(event->name)));
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
}

std::optional<bool> HostCreationWatch::appeared(std::string_view dos_name) {
  drain();
  if (fd_ < 0 || lost_) return std::nullopt;
  return names_.count(dos_upper(dos_name)) != 0;
}

#else

HostCreationWatch::HostCreationWatch() = default;
HostCreationWatch::~HostCreationWatch() = default;
void HostCreationWatch::drain() {}
std::optional<bool> HostCreationWatch::appeared(std::string_view) { return std::nullopt; }

#endif

}  // namespace platform
