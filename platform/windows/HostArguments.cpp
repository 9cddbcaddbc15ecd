#include "platform/host/HostArguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/WideNames.h"

namespace platform {

std::vector<std::string> host_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(windows::narrow_dos(words[i]));
  ::LocalFree(words);
  return out;
}

std::vector<std::string> host_environment() {
  std::vector<std::string> out;
  LPWCH block = ::GetEnvironmentStringsW();
  if (block == nullptr) return out;
  for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) out.push_back(windows::narrow_dos(e));
  ::FreeEnvironmentStringsW(block);
  return out;
}

}  // namespace platform
