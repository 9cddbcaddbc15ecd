#include "platform/windows/WideNames.h"

#include <windows.h>

namespace platform::windows {

namespace {

std::wstring to_wide(UINT code_page, std::string_view text) {
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string from_wide(UINT code_page, std::wstring_view text, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  if (text.empty()) return {};
  BOOL used_default = FALSE;
  // UTF-8 takes every character and refuses the "used default" question.
  BOOL* ask = code_page == CP_UTF8 ? nullptr : &used_default;
  int n = ::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, ask);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, ask);
  if (lossy != nullptr) *lossy = used_default != FALSE;
  return out;
}

// Past this length a path no longer fits the classic limit (MAX_PATH less
// room for a directory's "\*" and the file name the system adds to it).
constexpr std::size_t CLASSIC_LIMIT = MAX_PATH - 12;

}  // namespace

unsigned dos_code_page() {
  UINT cp = ::GetConsoleOutputCP();
  return cp != 0 ? cp : ::GetOEMCP();
}

std::wstring wide_dos(std::string_view text) { return to_wide(dos_code_page(), text); }

std::string narrow_dos(std::wstring_view text, bool* lossy) { return from_wide(dos_code_page(), text, lossy); }

std::wstring wide_host(std::string_view host_path) { return to_wide(CP_UTF8, host_path); }

std::string host_from_wide(std::wstring_view text) { return from_wide(CP_UTF8, text, nullptr); }

std::wstring file_name(std::string_view host_path) {
  std::wstring name = wide_host(host_path);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  if (name.size() < CLASSIC_LIMIT || name.compare(0, 4, L"\\\\?\\") == 0) return name;
  // The long form takes no "." or ".." and no relative name: the full path first.
  DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (n == 0) return name;
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return name;
  full.resize(n);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace platform::windows
