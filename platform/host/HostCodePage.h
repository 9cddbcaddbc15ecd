#pragma once

#include <string>

namespace platform {

// A text file's bytes as DOS text in the host's code page: a file with a
// UTF-8 or UTF-16 byte-order mark is converted (on POSIX to UTF-8, the
// locale's encoding; on Windows to the console's code page), the mark left
// out; a file without one is DOS text already and stays as it is.
std::string dos_text_of_file(std::string bytes);

}  // namespace platform
