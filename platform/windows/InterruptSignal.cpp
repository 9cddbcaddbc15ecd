// Windows twin of platform/posix/InterruptSignal.cpp. The console sends Ctrl-C and
// Ctrl-Break to every process on it, the running programs included, which
// answer it themselves (cmd.exe asks "Terminate batch job (Y/N)?"); TRELK
// only records it and goes on to a safe point. Closing the console, logging
// off or shutting down ends the running programs too.
#include "platform/host/InterruptSignal.h"

#include <windows.h>

#include <csignal>

#include "platform/host/ChildProcesses.h"

namespace platform {

namespace {

volatile LONG received = 0;

// The POSIX signal each console event stands for.
int signal_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return SIGINT;
    default:
      return SIGTERM;
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  int sig = signal_of(event);
  ::InterlockedExchange(&received, sig);
  if (sig != SIGINT) signal_children(sig);
  return TRUE;
}

}  // namespace

void catch_interrupts() {
  static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  (void)installed;
}

int interrupt_signal() { return static_cast<int>(::InterlockedCompareExchange(&received, 0, 0)); }

}  // namespace platform
