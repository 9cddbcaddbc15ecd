#pragma once
#include <string_view>

namespace platform {

// Whether the command interpreter at a host path is an NT one (cmd.exe and
// its kin), where an internal command that succeeds (Copy, Erase, Type, Ren,
// Set) resets ERRORLEVEL to 0, where COMMAND.COM leaves it alone. On a
// Windows host every interpreter but COMMAND.COM counts as one: they follow
// cmd.exe; elsewhere only a program named CMD.EXE does.
bool is_nt_interpreter(std::string_view host_path, bool windows_host);

}  // namespace platform
