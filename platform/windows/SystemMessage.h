#pragma once
// The system's own words for what went wrong, as Windows gives them.
#include <string>

namespace platform::windows {

// The message of a Win32 error code, in the user's language and as DOS text
// (the console's code page), without its line end; empty when the system
// has none for it.
std::string system_message(unsigned long code);

// Why the C runtime call that just failed did: the system's message for the
// error the runtime took from the system (_doserrno) where there is one,
// else the runtime's words for errno; empty when neither tells. Both are
// to be cleared before the call.
std::string runtime_failure_reason();

}  // namespace platform::windows
