// Windows: C runtime descriptors in binary mode that programs started
// meanwhile do not inherit, a step's captured output in a temporary file
// deleted when closed, and the start directory kept by name.
#include "platform/batch/HostIo.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <string_view>

#include "platform/DosPath.h"
#include "platform/windows/WideNames.h"

namespace platform::batch {

int open_input(const std::string& host_path) {
  return ::_wopen(windows::file_name(host_path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int open_null_input() { return ::_open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

bool close_descriptor(int fd) { return ::_close(fd) == 0; }

int open_memory_file() {
  static std::atomic<unsigned> serial{0};
  wchar_t dir[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return -1;
  std::wstring path = std::wstring(dir) + L"trelk-step-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                      std::to_wstring(++serial) + L".tmp";
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

bool rewind_descriptor(int fd) { return ::_lseek(fd, 0, SEEK_SET) == 0; }

long read_descriptor(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned int>(size));
}

// A Windows program ends its lines with CR LF; on the console, whose C
// runtime stream adds the CR to every line feed, they go as line feeds.
std::string console_text(std::string program_output) {
  std::string lf;
  lf.reserve(program_output.size());
  for (std::size_t i = 0; i < program_output.size(); ++i)
    if (!(program_output[i] == '\r' && i + 1 < program_output.size() && program_output[i + 1] == '\n'))
      lf.push_back(program_output[i]);
  return lf;
}

std::string current_directory() {
  std::wstring here(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data());
    if (n == 0) return {};
    if (n < here.size()) {
      here.resize(n);
      return windows::host_from_wide(here);
    }
    here.resize(n);
  }
}

struct StartDirectory::Place {
  std::string name;  // "C:\\WORK"; empty when unknown
};

StartDirectory::StartDirectory() : place_(std::make_unique<Place>()) { place_->name = current_directory(); }

StartDirectory::~StartDirectory() = default;

bool StartDirectory::known() const { return !place_->name.empty(); }

bool StartDirectory::go_back() {
  if (dos_upper(current_directory()) == dos_upper(place_->name)) return false;
  ::SetCurrentDirectoryW(windows::wide_host(place_->name).c_str());
  return true;
}

namespace {

// The volume and file index of an existing file or directory: what makes it
// itself whatever the path that names it.
bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = ::CreateFileW(windows::file_name(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace

// The C runtime's stat, which tells a device (NUL, CON) from a file.
FileKind file_kind(const std::string& host_path) {
  struct stat st{};
  if (::stat(host_path.c_str(), &st) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::normal;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::optional<std::vector<std::string>> directory_names(const std::string& host_dir) {
  std::string pattern = host_dir;
  if (pattern.empty() || (pattern.back() != '/' && pattern.back() != '\\' && pattern.back() != ':'))
    pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    std::string_view name(data.cFileName);
    if (name != "." && name != "..") names.emplace_back(name);
  } while (::FindNextFileA(find, &data));
  ::FindClose(find);
  return names;
}

bool is_host_program(const std::string&) { return false; }

bool output_is_terminal() { return ::_isatty(1) != 0; }

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return file_identity(a, ia) && file_identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool is_current_directory(const std::string& host_dir) { return same_file(".", host_dir); }

std::size_t root_length(const std::string& host_path) {
  if (host_path.size() >= 3 && host_path[1] == ':' && host_path[2] == '/') return 3;
  return !host_path.empty() && host_path[0] == '/' ? 1 : 0;
}

bool source_attributes(const std::string& host_path, SourceAttributes& out) {
  WIN32_FILE_ATTRIBUTE_DATA source;
  if (!::GetFileAttributesExW(windows::file_name(host_path).c_str(), GetFileExInfoStandard, &source)) return false;
  out.time = static_cast<std::int64_t>((static_cast<std::uint64_t>(source.ftLastWriteTime.dwHighDateTime) << 32) |
                                       source.ftLastWriteTime.dwLowDateTime);
  out.time_ns = 0;
  return true;
}

bool set_write_time(int fd, const SourceAttributes& source) {
  auto ticks = static_cast<std::uint64_t>(source.time);
  FILETIME mtime{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return ::SetFileTime(h, nullptr, nullptr, &mtime) != 0;
}

std::int64_t descriptor_size(int fd) { return ::_filelengthi64(fd); }

bool cut_back(int fd, std::int64_t size) { return ::_chsize_s(fd, size) == 0; }

bool remove_file(const std::string& host_path) { return ::DeleteFileW(windows::file_name(host_path).c_str()) != 0; }

bool rename_file(const std::string& from, const std::string& to) {
  return ::MoveFileExW(windows::file_name(from).c_str(), windows::file_name(to).c_str(), 0) != 0;
}

bool change_directory(const std::string& host_dir) {
  return ::SetCurrentDirectoryW(windows::wide_host(host_dir).c_str()) != 0;
}

bool make_directory(const std::string& host_dir) {
  return ::CreateDirectoryW(windows::file_name(host_dir).c_str(), nullptr) != 0;
}

bool remove_directory(const std::string& host_dir) {
  return ::RemoveDirectoryW(windows::file_name(host_dir).c_str()) != 0;
}

}  // namespace platform::batch
