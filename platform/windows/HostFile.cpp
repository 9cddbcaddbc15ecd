// Windows twin of platform/HostFile.cpp: the same contract, with Win32 handles
// for reading and the C runtime's descriptors (opened in binary mode by their
// owners) for writing.
#include "platform/HostFile.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <vector>

namespace platform {

std::optional<std::string> read_host_file(const std::string& host_path) {
  // Not inheritable (no security attributes): a program started meanwhile
  // gets no copy of the handle.
  HANDLE file = ::CreateFileA(host_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

}  // namespace platform
