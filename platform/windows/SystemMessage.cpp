#include "platform/windows/SystemMessage.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/windows/WideNames.h"

namespace platform::windows {

std::string system_message(unsigned long code) {
  wchar_t* text = nullptr;
  // No inserts: a message that expects them is given as it stands, never
  // filled from arguments that are not there.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return {};
  std::wstring wide(text, n);
  ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
  return narrow_dos(wide);
}

std::string runtime_failure_reason() {
  if (_doserrno != 0) {
    std::string words = system_message(_doserrno);
    if (!words.empty()) return words;
  }
  if (errno != 0) return std::strerror(errno);
  return {};
}

}  // namespace platform::windows
