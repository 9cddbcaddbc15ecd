// The watch through inotify: creations and names moved in, nothing else.
#include "platform/host/HostCreationWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DosPath.h"

namespace platform {

struct HostCreationWatch::Source {
  int fd = -1;
  int watch = -1;
  ~Source() {
    if (fd >= 0) ::close(fd);
  }
};

HostCreationWatch::HostCreationWatch() : source_(std::make_unique<Source>()) {
  source_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (source_->fd >= 0) source_->watch = ::inotify_add_watch(source_->fd, ".", IN_CREATE | IN_MOVED_TO);
  if (source_->fd < 0 || source_->watch < 0) source_.reset();
}

// Closing an inotify descriptor waits until the kernel has reaped its watches
// (a grace period, milliseconds under load). Removed now, the watch is reaped
// in the background, and the close later finds nothing left to wait for.
void HostCreationWatch::let_go() { ::inotify_rm_watch(source_->fd, source_->watch); }

void HostCreationWatch::drain() {
  alignas(struct inotify_event) char buffer[16384];
  while (source_) {
    const ssize_t n = ::read(source_->fd, buffer, sizeof buffer);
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

HostCreationWatch::~HostCreationWatch() = default;

}  // namespace platform
