#include "tests/support/SymbolicLink.h"

#include <windows.h>

namespace testsupport {

namespace {

std::wstring wide(const std::string& utf8) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

std::string make_file_symlink(const std::string& link_path, const std::string& target_path) {
  const std::wstring link = wide(link_path), target = wide(target_path);
  // Without the developer mode a link needs a right most users lack; older
  // systems refuse the flag that asks for the mode.
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      !::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0))
    return "CreateSymbolicLinkW failed with error " + std::to_string(::GetLastError());
  // Some hosts answer success and make nothing (Wine 8, for one).
  const DWORD a = ::GetFileAttributesW(link.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return "CreateSymbolicLinkW answered success, yet no link is there";
  return {};
}

}  // namespace testsupport
