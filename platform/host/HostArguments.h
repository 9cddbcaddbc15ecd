#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's command line as DOS text, one word a string, the program's
// name first. On POSIX the words as given; on Windows the wide command line
// in the console's code page, as cmd.exe and the command file spell names
// (the C runtime's argv would give the ANSI code page).
std::vector<std::string> host_arguments(int argc, char** argv);

// The environment as DOS text, "NAME=value" each, in the same code page.
std::vector<std::string> host_environment();

}  // namespace platform
