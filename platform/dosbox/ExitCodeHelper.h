#pragma once
#include <string_view>

namespace platform::batch {

// The bytes of EXITCODE.COM, assembled from ExitCodeHelper.s: run as
// "EXITCODE file" right after a program, it writes that program's exit code
// into the file as decimal digits.
std::string_view exit_code_helper();

}  // namespace platform::batch
