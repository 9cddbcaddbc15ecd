#include "platform/host/InterruptSignal.h"

#include <signal.h>

#include <initializer_list>

#include "platform/host/ChildProcesses.h"

namespace platform {

namespace {

volatile sig_atomic_t received = 0;

void on_interrupt(int sig) {
  received = sig;
  signal_children(sig);
}

}  // namespace

void catch_interrupts() {
  struct sigaction action{};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for the keyboard (Pause) gives up, so the
  // run can stop; every other call here goes on after EINTR by itself.
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    // A signal the run was started to ignore (nohup, a background job) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

int interrupt_signal() { return received; }

void clear_interrupt() { received = 0; }

}  // namespace platform
