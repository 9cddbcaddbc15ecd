#include "platform/windows/WindowsProcess.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/windows/WideNames.h"

namespace platform::windows {

namespace {

// An inheritable duplicate of a handle for the child; null stays null.
HANDLE inheritable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, h, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
  return copy;
}

// The process handles of started programs not yet waited for, by process id.
std::mutex started_lock;
std::map<DWORD, HANDLE> started;

}  // namespace

std::wstring program_word(const std::string& host_path) {
  std::wstring word = wide_host(host_path);
  for (wchar_t& c : word)
    if (c == L'/') c = L'\\';
  if (word.find_first_of(L" \t") != std::wstring::npos) word = L"\"" + word + L"\"";
  return word;
}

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

StartedProcess start_process(const std::string& program, const std::wstring& command_line,
                             const wchar_t* environment, HANDLE in, HANDLE out, HANDLE err) {
  StartedProcess result;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inheritable(in);
  start.hStdOutput = inheritable(out);
  start.hStdError = inheritable(err);
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  std::wstring application = file_name(program);
  PROCESS_INFORMATION child{};
  std::fflush(stdout);
  // Suspended until it is in the job, so that nothing it starts escapes it.
  DWORD flags = CREATE_SUSPENDED | (environment != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0);
  BOOL ok = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                             const_cast<wchar_t*>(environment), nullptr, &start, &child);
  for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (h != nullptr) ::CloseHandle(h);
  if (!ok) return result;
  if (HANDLE job = children_job()) ::AssignProcessToJobObject(job, child.hProcess);
  ::ResumeThread(child.hThread);
  ::CloseHandle(child.hThread);
  std::lock_guard<std::mutex> hold(started_lock);
  started[child.dwProcessId] = child.hProcess;
  result.pid = child.dwProcessId;
  return result;
}

ProcessResult wait_process(const StartedProcess& process) {
  ProcessResult result;
  HANDLE h = nullptr;
  {
    std::lock_guard<std::mutex> hold(started_lock);
    auto it = started.find(process.pid);
    if (process.pid == 0 || it == started.end()) return result;
    h = it->second;
    started.erase(it);
  }
  ::WaitForSingleObject(h, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(h, &code)) code = 255;
  ::CloseHandle(h);
  result.started = true;
  result.exit_code = code;
  return result;
}

ProcessResult run_process(const std::string& program, const std::wstring& command_line, const wchar_t* environment,
                          HANDLE in, HANDLE out, HANDLE err) {
  return wait_process(start_process(program, command_line, environment, in, out, err));
}

}  // namespace platform::windows
