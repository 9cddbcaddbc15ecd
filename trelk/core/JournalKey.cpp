#include "trelk/core/JournalKey.h"

#include "platform/DosPath.h"

namespace trelk {

std::string journal_key(std::string_view path) {
  std::string key = platform::dos_upper(path);
  for (char& c : key)
    if (c == '/') c = '\\';
  while (key.size() > 2 && key[0] == '.' && key[1] == '\\') key.erase(0, 2);
  return key;
}

}  // namespace trelk
