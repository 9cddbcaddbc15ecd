#pragma once
#include <array>
#include <string_view>

namespace platform {

// The files a run of TRELK makes in the current directory and removes (or
// leaves as its report, TRELK.OUT, or as the record of steps not to be
// trusted, the journal TRELK.JNL, its replacement TRELK.JN$ and the record
// of finished steps TRELK.JNS): the one list every rule about them uses.
inline constexpr std::array<std::string_view, 10> OWN_FILE_NAMES = {
    "TRELKPER.BAT", "TRELKPER.LNK", "TRELKPER.TK$", "TRELKPER.CLP", "TKDUMM.TK$",
    "TKDUMMY.TK$",  "TRELK.OUT",    "TRELK.JNL",    "TRELK.JN$",    "TRELK.JNS"};

// Whether the last component of a DOS or host path is one of OWN_FILE_NAMES
// (letter case and trailing periods aside, as DOS compares): a command file
// of such a name would be removed by the run.
bool is_made_file_name(std::string_view path);

// Whether the last component is in TRELK's own name space: one of
// OWN_FILE_NAMES, or any TRELKPER name (the batch file's own lines may make
// more of them). Such a file is only ever written as a fresh file of its own,
// never through a link.
bool is_own_file_name(std::string_view path);

}  // namespace platform
