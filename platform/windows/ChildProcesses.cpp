// Windows twin of platform/posix/ChildProcesses.cpp. Every program TRELK starts is
// put in one job object (WindowsProcess.cpp) at its start, so the job is the
// record of the running children: starting and ending need no bookkeeping of
// their own, and passing a signal on ends everything in the job.
#include "platform/host/ChildProcesses.h"

#include "platform/windows/WindowsProcess.h"

namespace platform {

void child_started(int) {}

void child_ended(int) {}

void signal_children(int sig) {
  if (HANDLE job = windows::children_job()) ::TerminateJobObject(job, 128 + static_cast<UINT>(sig));
}

}  // namespace platform
