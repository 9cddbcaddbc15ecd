// The watch through ReadDirectoryChangesW: file names added or moved in.
#include "platform/host/HostCreationWatch.h"

#include <windows.h>

#include "platform/DosPath.h"

namespace platform {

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
    if (!::GetOverlappedResult(source_->dir, &source_->overlapped, &bytes, FALSE)) {
      if (::GetLastError() != ERROR_IO_INCOMPLETE) lost_ = true;
      return;
    }
    if (bytes == 0) lost_ = true;  // the system's buffer overflowed
    for (DWORD at = 0; bytes != 0;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(source_->buffer + at);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        const int chars = static_cast<int>(info->FileNameLength / sizeof(WCHAR));
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, info->FileName, chars, nullptr, 0, nullptr, nullptr);
        std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, info->FileName, chars, name.data(), size, nullptr, nullptr);
        names_.insert(dos_upper(name));
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
    if (!source_->request()) {
      lost_ = true;
      return;
    }
  }
}

// Closing the directory handle costs no wait: it is closed with the watch.
void HostCreationWatch::let_go() {}

HostCreationWatch::~HostCreationWatch() = default;

}  // namespace platform
