/*
 * Gathers, upper-cased, the names created in or moved into the current directory, and answers
 * whether a given one is among them. The constructor starts the watch, and each question first
 * drains the queued events into the set. A name stays there once seen, even if its file goes
 * again. When the watch could not start or events were lost, the answer is none rather than false,
 * and a loss is never forgotten.
 */
#include "platform/HostCreationWatch.h"

#include "platform/DosPath.h"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace platform {

#if defined(__linux__)

struct HostCreationWatch::Source {
  int fd = -1;
  ~Source() {
    if (fd >= 0) ::close(fd);
  }
};

HostCreationWatch::HostCreationWatch() : source_(std::make_unique<Source>()) {
  source_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The watch holds on to the directory that "." names now, so a later change of current directory
  // does not move it.
  if (source_->fd < 0 || ::inotify_add_watch(source_->fd, ".", IN_CREATE | IN_MOVED_TO) < 0) source_.reset();
}

void HostCreationWatch::drain() {
  alignas(struct inotify_event) char buffer[16384];
  while (source_) {
    const ssize_t n = ::read(source_->fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EAGAIN only means that the queue is empty, the usual way out of the loop; after other
      // errors names may be missing.
      if (n < 0 && errno != EAGAIN) lost_ = true;
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) lost_ = true;
      if (event->len > 0) names_.insert(dos_upper(std::string_view(event->name)));
      // len counts the name with its NUL padding: a 16-byte header and a len of 16 put the next
      // event 32 bytes on.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
  }
}

#elif defined(_WIN32)

// One overlapped ReadDirectoryChangesW at a time; between two of them the
// system keeps the changes in a buffer of the first request's size.
struct HostCreationWatch::Source {
  HANDLE dir = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  alignas(DWORD) unsigned char buffer[64 * 1024];

  bool request() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    return ::ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                   &overlapped, nullptr) != 0;
  }
  ~Source() {
    if (dir != INVALID_HANDLE_VALUE) {
      // The request must be over before its buffer goes.
      DWORD ignored = 0;
      // ERROR_NOT_FOUND means that no request is pending, so there is nothing to wait for.
      if (::CancelIoEx(dir, &overlapped) || ::GetLastError() != ERROR_NOT_FOUND)
        ::GetOverlappedResult(dir, &overlapped, &ignored, TRUE);
      ::CloseHandle(dir);
    }
    if (event != nullptr) ::CloseHandle(event);
  }
};

HostCreationWatch::HostCreationWatch() : source_(std::make_unique<Source>()) {
  source_->dir = ::CreateFileW(L".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  source_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (source_->dir == INVALID_HANDLE_VALUE || source_->event == nullptr || !source_->request()) source_.reset();
}

void HostCreationWatch::drain() {
  while (source_) {
    DWORD bytes = 0;
    // FALSE asks without waiting; ERROR_IO_INCOMPLETE means the request still stands and nothing
    // new has come.
    if (!::GetOverlappedResult(source_->dir, &source_->overlapped, &bytes, FALSE)) {
      if (::GetLastError() != ERROR_IO_INCOMPLETE) lost_ = true;
      return;
    }
    if (bytes == 0) lost_ = true;  // the system's buffer overflowed
    for (DWORD at = 0; bytes != 0;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(source_->buffer + at);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        // The length is in bytes and the name has no closing NUL, so the count goes along: 10
        // bytes are 5 characters.
        const int chars = static_cast<int>(info->FileNameLength / sizeof(WCHAR));
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, info->FileName, chars, nullptr, 0, nullptr, nullptr);
        std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, info->FileName, chars, name.data(), size, nullptr, nullptr);
        names_.insert(dos_upper(name));
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    // The next request reuses the buffer, so it is made only after the last record is read; the
    // loop then checks whether it has completed already.
    if (!source_->request()) {
      lost_ = true;
      return;
    }
  }
}

#else

struct HostCreationWatch::Source {};

HostCreationWatch::HostCreationWatch() = default;

void HostCreationWatch::drain() {}

#endif

HostCreationWatch::~HostCreationWatch() = default;

std::optional<bool> HostCreationWatch::appeared(std::string_view dos_name) {
  // Draining comes first because it can itself set lost_.
  drain();
  if (!source_ || lost_) return std::nullopt;
  return names_.count(dos_upper(dos_name)) != 0;
}

}  // namespace platform
