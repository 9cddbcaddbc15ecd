#pragma once
// The two kinds of text the Windows layer hands to the system, and their
// conversion to the UTF-16 the wide Win32 functions take.
//
// DOS text (the command file, the command line, the environment, the lines
// of the batch file) is in the console's code page, the one cmd.exe reads a
// batch file in: a name TRELK writes there reaches the compiler as the
// command file spelled it.
//
// Host paths (absolute, "/" between components, as HostPaths makes them)
// are UTF-8, so that a directory named in any script, outside the console's
// code page (a current directory "Проект"), still names itself.
#include <string>
#include <string_view>

namespace platform::windows {

// The code page of DOS text: the console's output code page, else the OEM code page.
unsigned dos_code_page();

// DOS text as UTF-16.
std::wstring wide_dos(std::string_view text);
// UTF-16 as DOS text; lossy, when given, tells whether a character had no
// form in the code page (it then stands as "?").
std::string narrow_dos(std::wstring_view text, bool* lossy = nullptr);

// A UTF-8 host path (or any UTF-8 text) as UTF-16, and back.
std::wstring wide_host(std::string_view host_path);
std::string host_from_wide(std::wstring_view text);

// A host path as the wide file functions take it: "\" between components
// and, once it is too long for the classic limit, the "\\?\" form of the
// full path, which the system takes up to 32767 characters.
std::wstring file_name(std::string_view host_path);

}  // namespace platform::windows
