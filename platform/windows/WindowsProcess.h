#pragma once
// Starting programs with CreateProcess, shared by the command runner and the
// built-in interpreter's program start.
#include <windows.h>

#include <string>

namespace platform::windows {

// A host path as a program name on a command line: "\" between components
// (cmd.exe reads a "/" in its own name as the start of a switch), in quotes
// when it holds a blank.
std::string program_word(const std::string& host_path);

// The job every started program is put in (null when the system gave none):
// closed by the system when TRELK ends, it ends whatever still runs in it.
HANDLE children_job();

// What became of a program start.
struct ProcessResult {
  bool started = false;  // false: CreateProcess refused the program
  DWORD exit_code = 0;
};

// Runs a program with the given command line and standard handles (each
// made inheritable for the child), waits for it and gives its exit code.
// environment is a CreateProcess environment block, or null for TRELK's own.
// Every child joins a job that ends it should TRELK itself end first.
ProcessResult run_process(const std::string& program, const std::string& command_line, const char* environment,
                          HANDLE in, HANDLE out, HANDLE err);

}  // namespace platform::windows
