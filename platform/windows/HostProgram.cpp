// Windows twin of platform/posix/HostProgram.cpp. A Windows program reads
// one command line, in the same spelling DOS uses, so arguments pass as
// written; the program starts through CreateProcess with the line's redirected
// handles and the interpreter's copy of the environment.
#include "platform/batch/HostProgram.h"

#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/DosPath.h"
#include "platform/batch/Environment.h"
#include "platform/windows/WideNames.h"
#include "platform/windows/WindowsProcess.h"

namespace platform::batch {

std::string host_argument(HostPaths&, std::string_view argument) { return std::string(argument); }

namespace {

// The environment block CreateProcess takes: "NAME=value" texts, each ended
// by a NUL, sorted by name ignoring letter case as Windows keeps them, and a
// final NUL; wide, from the DOS text the interpreter holds.
std::wstring environment_block(const Environment& env) {
  std::vector<std::string> texts = env.to_strings();
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    std::string_view na(a.data(), a.find('='));
    std::string_view nb(b.data(), b.find('='));
    return dos_upper(na) < dos_upper(nb);
  });
  std::wstring block;
  for (const std::string& t : texts) {
    block += windows::wide_dos(t);
    block.push_back(L'\0');
  }
  if (texts.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// An argument back on a command line: the interpreter took the quotes off
// a word with blanks, so it gets them again, read by the program's C
// runtime as one argument (a "\" in front of the closing quote doubled).
std::string quoted_argument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos) return argument;
  // Put together piece by piece: GCC 12 takes '"' + text for an overlapping copy and warns.
  std::string out(1, '"');
  out.append(argument);
  std::size_t slashes = 0;
  while (slashes < argument.size() && argument[argument.size() - 1 - slashes] == '\\') ++slashes;
  out.append(slashes, '\\');
  out.push_back('"');
  return out;
}

// The Win32 handle behind a C runtime descriptor; `fallback` for -1.
HANDLE handle_of(int fd, HANDLE fallback) {
  if (fd < 0) return fallback;
  intptr_t h = ::_get_osfhandle(fd);
  return h == -1 ? nullptr : reinterpret_cast<HANDLE>(h);
}

}  // namespace

StartedProgram start_host_program(const std::string& host_path, const std::vector<std::string>& arguments,
                                  const Environment& env, const ProgramStreams& streams) {
  StartedProgram started;
  std::string ext = dos_upper(split_path(host_path).extension);
  // CreateProcess starts .EXE and .COM files; anything else is no Windows program.
  if (ext != ".EXE" && ext != ".COM") return started;
  std::wstring line = windows::program_word(host_path);
  std::string tail;
  for (const std::string& a : arguments) {
    tail.push_back(' ');
    tail.append(quoted_argument(a));
  }
  line += windows::wide_dos(tail);
  std::wstring block = environment_block(env);
  HANDLE null_device = INVALID_HANDLE_VALUE;
  HANDLE out = handle_of(streams.out_fd, ::GetStdHandle(STD_OUTPUT_HANDLE));
  if (streams.out_null) {
    null_device = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    out = null_device;
  }
  windows::StartedProcess p = windows::start_process(
      host_path, line, block.c_str(), handle_of(streams.in_fd, ::GetStdHandle(STD_INPUT_HANDLE)), out,
      handle_of(streams.err_fd, ::GetStdHandle(STD_ERROR_HANDLE)));
  if (null_device != INVALID_HANDLE_VALUE) ::CloseHandle(null_device);
  started.pid = static_cast<int>(p.pid);
  return started;
}

ProgramResult wait_host_program(const StartedProgram& program) {
  ProgramResult result;
  if (program.pid <= 0) return result;
  windows::ProcessResult r = windows::wait_process(windows::StartedProcess{static_cast<DWORD>(program.pid)});
  if (!r.started) return result;
  result.started = true;
  // ERRORLEVEL holds a byte: a larger code (a crash's 0xC0000005 among them)
  // counts as the highest failure, never as the success its low byte may be.
  result.exit_code = r.exit_code > 255 ? 255 : static_cast<int>(r.exit_code);
  return result;
}

}  // namespace platform::batch
