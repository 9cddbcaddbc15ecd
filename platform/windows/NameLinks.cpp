#include "platform/windows/NameLinks.h"

#include <windows.h>

#include "platform/windows/WideNames.h"

namespace platform::windows {

LinkKind link_kind(unsigned long attributes, unsigned long reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return LinkKind::none;
  if (reparse_tag != IO_REPARSE_TAG_SYMLINK && reparse_tag != IO_REPARSE_TAG_MOUNT_POINT) return LinkKind::none;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? LinkKind::directory : LinkKind::file;
}

LinkKind link_at(const std::string& host_path) {
  // The attributes alone do not tell a link from a placeholder: the find
  // data carries the reparse tag as well, and describes the entry itself.
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(file_name(host_path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return LinkKind::none;
  ::FindClose(find);
  return link_kind(data.dwFileAttributes, data.dwReserved0);
}

bool remove_link_at(const std::string& host_path) {
  const std::wstring name = file_name(host_path);
  switch (link_at(host_path)) {
    case LinkKind::file:
      return ::DeleteFileW(name.c_str()) != 0;
    case LinkKind::directory:
      // Removes the link's own entry; what it names, and all in it, stays.
      return ::RemoveDirectoryW(name.c_str()) != 0;
    case LinkKind::none:
      break;
  }
  return false;
}

}  // namespace platform::windows
