#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace platform {

// How TRELK and TRELKCON read a word of their command line before the DOS
// rules ("/" or "-" starts a flag text) see it.

// Whether an argument is plainly a host absolute path rather than a DOS flag
// text: it begins with "/", holds a second "/", and the text before that
// second "/" (one name, not empty) names an existing host directory, as in
// /home/me/proj/app.tkl. A DOS flag text such as /C, /QL-C or /K-/S keeps its
// meaning unless the host happens to have a directory /QL-C or /K-.
bool is_host_absolute_path(Platform& os, std::string_view argument);

// The GNU word an argument list asks for: "--help" or "--version" when one
// of the arguments after the program name is exactly that word (the first
// such one wins), else empty. Nothing else counts: "--hel", "--HELP" and
// "--version=1" stay flag texts.
std::string_view gnu_request(const std::vector<std::string>& args);

}  // namespace platform
