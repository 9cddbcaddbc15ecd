#include "platform/windows/WindowsProcess.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace platform::windows {

// Closed by the system when TRELK ends, the job ends whatever still runs in
// it, so that no compiler outlives an interrupted TRELK.
HANDLE children_job() {
  static HANDLE job = [] {
    HANDLE j = ::CreateJobObjectA(nullptr, nullptr);
    if (j == nullptr) return HANDLE(nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      ::CloseHandle(j);
      return HANDLE(nullptr);
    }
    return j;
  }();
  return job;
}

namespace {

// How many children TRELK is waiting for. Meanwhile Ctrl-C and Ctrl-Break,
// which the console sends to every process on it, are the child's to answer
// (cmd.exe asks "Terminate batch job (Y/N)?"); TRELK goes on when it ends
// and removes its temporary files as after any run.
std::atomic<int> waiting{0};

BOOL WINAPI on_console_break(DWORD event) {
  return (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && waiting.load() > 0;
}

// An inheritable duplicate of a handle for the child; null stays null.
HANDLE inheritable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, h, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
  return copy;
}

}  // namespace

std::string program_word(const std::string& host_path) {
  std::string word = host_path;
  for (char& c : word)
    if (c == '/') c = '\\';
  if (word.find_first_of(" \t") != std::string::npos) word = "\"" + word + "\"";
  return word;
}

ProcessResult run_process(const std::string& program, const std::string& command_line, const char* environment,
                          HANDLE in, HANDLE out, HANDLE err) {
  ProcessResult result;
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inheritable(in);
  start.hStdOutput = inheritable(out);
  start.hStdError = inheritable(err);
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  std::string application = program;
  for (char& c : application)
    if (c == '/') c = '\\';
  PROCESS_INFORMATION child{};
  std::fflush(stdout);
  // Suspended until it is in the job, so that nothing it starts escapes it.
  BOOL ok = ::CreateProcessA(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                             const_cast<char*>(environment), nullptr, &start, &child);
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (h != nullptr) ::CloseHandle(h);
  if (!ok) return result;
  if (HANDLE job = children_job()) ::AssignProcessToJobObject(job, child.hProcess);
  static const bool handler_set = ::SetConsoleCtrlHandler(on_console_break, TRUE) != 0;
  (void)handler_set;
  ++waiting;
  ::ResumeThread(child.hThread);
  ::CloseHandle(child.hThread);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  --waiting;
  DWORD code = 0;
  if (!::GetExitCodeProcess(child.hProcess, &code)) code = 255;
  ::CloseHandle(child.hProcess);
  result.started = true;
  result.exit_code = code;
  return result;
}

}  // namespace platform::windows
