#pragma once
// Starting programs with CreateProcess, shared by the command runner and the
// built-in interpreter's program start.
#include <windows.h>

#include <string>

namespace platform::windows {

// A host path as a program name on a command line: "\" between components
// (cmd.exe reads a "/" in its own name as the start of a switch), in quotes
// when it holds a blank.
std::wstring program_word(const std::string& host_path);

// The job every started program is put in (null when the system gave none):
// closed by the system when TRELK ends, it ends whatever still runs in it.
HANDLE children_job();

// A started program: its process id, 0 when CreateProcess refused it.
struct StartedProcess {
  DWORD pid = 0;
};

// Starts a program (a host path) with the given command line and standard
// handles (each made inheritable for the child) in the children's job.
// environment is a wide CreateProcess environment block, or null for TRELK's own.
StartedProcess start_process(const std::string& program, const std::wstring& command_line,
                             const wchar_t* environment, HANDLE in, HANDLE out, HANDLE err);

// What became of a started program.
struct ProcessResult {
  bool started = false;  // false: it never started
  DWORD exit_code = 0;
};

// Waits for a started program to end and gives its exit code.
ProcessResult wait_process(const StartedProcess& process);

// start_process and wait_process in one.
ProcessResult run_process(const std::string& program, const std::wstring& command_line, const wchar_t* environment,
                          HANDLE in, HANDLE out, HANDLE err);

}  // namespace platform::windows
