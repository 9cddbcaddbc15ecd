// Windows twin of platform/posix/HostFile.cpp: the same contract, with Win32 handles
// for reading and the C runtime's descriptors (opened in binary mode by their
// owners) for writing.
#include "platform/host/HostFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/DosPath.h"
#include "platform/OwnFileNames.h"
#include "platform/windows/NameLinks.h"
#include "platform/windows/WideNames.h"

namespace platform {

std::optional<std::string> read_host_file(const std::string& host_path) {
  // Not inheritable (no security attributes): a program started meanwhile
  // gets no copy of the handle.
  HANDLE file = ::CreateFileW(windows::file_name(host_path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string data;
  LARGE_INTEGER size;
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart > 0)
    data.reserve(static_cast<std::size_t>(size.QuadPart));
  std::vector<char> chunk(1 << 16);
  while (true) {
    DWORD got = 0;
    if (!::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      // A pipe whose writer closed ends the data like the end of a file.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      ::CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    data.append(chunk.data(), got);
  }
  ::CloseHandle(file);
  return data;
}

std::optional<std::uint64_t> host_file_size(const std::string& host_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(windows::file_name(host_path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool write_host_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    unsigned int part = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(bytes.size());
    int n = ::_write(fd, bytes.data(), part);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// What stands under a name: nothing, a file, a link (a symbolic link or a
// junction, to a file or a directory, or another reparse point of a file),
// or something else (a directory, a device).
enum class Standing { none, file, link, other };

Standing standing(const std::string& host_path) {
  DWORD a = ::GetFileAttributesW(windows::file_name(host_path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return Standing::none;
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && windows::link_at(host_path) != windows::LinkKind::none)
    return Standing::link;
  if ((a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return Standing::other;
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Standing::link;
  return Standing::file;
}

// Removes a link (or another reparse point of a file) under a name, never
// what a link names.
bool remove_link_entry(const std::string& host_path) {
  if (windows::link_at(host_path) == windows::LinkKind::directory) return windows::remove_link_at(host_path);
  return ::DeleteFileW(windows::file_name(host_path).c_str()) != 0;
}

// A C runtime descriptor for a handle opened for writing; -1 (the handle
// closed) when the runtime has no slot left.
int descriptor(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) {
    errno = ::GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return -1;
  }
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

// Opens for appending: the handle may only append, so that a program that
// inherits it writes at the end of the file whatever its own idea of the
// position, as O_APPEND makes it on POSIX. own_name: a link is not followed.
HANDLE open_for_append(const std::string& host_path, bool own_name) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (own_name ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return ::CreateFileW(windows::file_name(host_path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_ALWAYS, flags, nullptr);
}

}  // namespace

// The handles made here have no security attributes, so programs started
// meanwhile do not inherit them; Windows has no mode bits to give.
int create_fresh_host_file(const std::string& host_path, unsigned) {
  const Standing now = standing(host_path);
  if (now == Standing::other) {
    errno = EEXIST;
    return -1;
  }
  const bool removed = now == Standing::none ||
                       (now == Standing::file ? ::DeleteFileW(windows::file_name(host_path).c_str()) != 0
                                              : remove_link_entry(host_path));
  if (!removed) {
    errno = EACCES;
    return -1;
  }
  // CREATE_NEW: should anything take the name in between, this fails rather
  // than writing into what the other put there.
  HANDLE h = ::CreateFileW(windows::file_name(host_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return descriptor(h, _O_WRONLY);
}

int open_host_output(const std::string& host_path, bool append, unsigned mode) {
  if (!is_own_file_name(host_path)) {
    if (append) return descriptor(open_for_append(host_path, false), _O_WRONLY | _O_APPEND);
    HANDLE h = ::CreateFileW(windows::file_name(host_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return descriptor(h, _O_WRONLY);
  }
  if (!append) return create_fresh_host_file(host_path, mode);
  Standing now = standing(host_path);
  if (now == Standing::link) return create_fresh_host_file(host_path, mode);
  if (now == Standing::other) {  // a directory or device under our name: not ours to write
    errno = EEXIST;
    return -1;
  }
  HANDLE h = open_for_append(host_path, true);
  BY_HANDLE_FILE_INFORMATION info;
  if (h != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link put there since the look: replaced, never followed.
    ::CloseHandle(h);
    return create_fresh_host_file(host_path, mode);
  }
  return descriptor(h, _O_WRONLY | _O_APPEND);
}

bool remove_partial_host_file(const std::string& host_path) {
  switch (standing(host_path)) {
    case Standing::none:
      return true;
    case Standing::file:
      return ::DeleteFileW(windows::file_name(host_path).c_str()) != 0;
    default:
      return false;
  }
}

}  // namespace platform
