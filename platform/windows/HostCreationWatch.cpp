// Windows twin of platform/HostCreationWatch.cpp: ReadDirectoryChangesW on
// the current directory, for names made there or renamed into it. Windows
// queues the changes for the directory handle from the first request on;
// appeared() takes what has come, without waiting.
#include "platform/HostCreationWatch.h"

#include <windows.h>

#include <vector>

#include "platform/DosPath.h"

namespace platform {

namespace {

// The watch's Win32 state, kept behind the POSIX-shaped members of the class:
// fd_ is 0 while the watch runs and -1 when it could not be set up.
struct Watch {
  HANDLE dir = INVALID_HANDLE_VALUE;
  OVERLAPPED pending{};
  std::vector<DWORD> buffer = std::vector<DWORD>(16384);
};

// One watch at a time (TRELK's one batch run): the class has no slot for it.
Watch* current = nullptr;

bool request(Watch& w) {
  return ::ReadDirectoryChangesW(w.dir, w.buffer.data(), static_cast<DWORD>(w.buffer.size() * sizeof(DWORD)), FALSE,
                                 FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &w.pending, nullptr) != 0;
}

}  // namespace

HostCreationWatch::HostCreationWatch() {
  fd_ = -1;
  if (current != nullptr) return;
  auto* w = new Watch;
  w->dir = ::CreateFileA(".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  w->pending.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (w->dir == INVALID_HANDLE_VALUE || w->pending.hEvent == nullptr || !request(*w)) {
    if (w->dir != INVALID_HANDLE_VALUE) ::CloseHandle(w->dir);
    if (w->pending.hEvent != nullptr) ::CloseHandle(w->pending.hEvent);
    delete w;
    return;
  }
  current = w;
  fd_ = 0;
}

HostCreationWatch::~HostCreationWatch() {
  if (fd_ < 0 || current == nullptr) return;
  ::CancelIoEx(current->dir, &current->pending);
  DWORD ignored;
  ::GetOverlappedResult(current->dir, &current->pending, &ignored, TRUE);
  ::CloseHandle(current->dir);
  ::CloseHandle(current->pending.hEvent);
  delete current;
  current = nullptr;
}

void HostCreationWatch::drain() {
  if (fd_ < 0 || lost_) return;
  Watch& w = *current;
  for (;;) {
    DWORD got = 0;
    if (!::GetOverlappedResult(w.dir, &w.pending, &got, FALSE)) {
      if (::GetLastError() != ERROR_IO_INCOMPLETE) lost_ = true;
      return;
    }
    if (got == 0) {  // more changes than the buffer held: the system dropped them
      lost_ = true;
      return;
    }
    const char* at = reinterpret_cast<const char*>(w.buffer.data());
    for (;;) {
      const auto* e = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      if (e->Action == FILE_ACTION_ADDED || e->Action == FILE_ACTION_RENAMED_NEW_NAME) {
        int wide = static_cast<int>(e->FileNameLength / sizeof(WCHAR));
        int n = ::WideCharToMultiByte(CP_ACP, 0, e->FileName, wide, nullptr, 0, nullptr, nullptr);
        std::string name(static_cast<std::size_t>(n), '\0');
        ::WideCharToMultiByte(CP_ACP, 0, e->FileName, wide, name.data(), n, nullptr, nullptr);
        names_.insert(dos_upper(name));
      }
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
    ::ResetEvent(w.pending.hEvent);
    if (!request(w)) {
      lost_ = true;
      return;
    }
  }
}

std::optional<bool> HostCreationWatch::appeared(std::string_view dos_name) {
  drain();
  if (fd_ < 0 || lost_) return std::nullopt;
  return names_.count(dos_upper(dos_name)) != 0;
}

}  // namespace platform
