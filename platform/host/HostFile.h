#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole contents of a host file; none when it cannot be opened or read
// to the end (a read that fails half-way gives none, not half a file).
std::optional<std::string> read_host_file(const std::string& host_path);

// The size in bytes of a host file, following a link; none when it cannot be
// had or names no normal file.
std::optional<std::uint64_t> host_file_size(const std::string& host_path);

// Writes all bytes to a file descriptor, going on after short writes and
// interrupts; false when the bytes could not all be written.
bool write_host_fd(int fd, std::string_view bytes);

// Creates a file afresh: an old entry of that name (a file or a symbolic
// link, never anything else) is removed, then the file is made exclusively,
// never following a link, with the permission bits mode (less the umask).
// The descriptor, or -1 (errno tells why).
int create_fresh_host_file(const std::string& host_path, unsigned mode);

// Opens a file for output as a redirection or Copy does. One of TRELK's own
// names is made fresh, or for appending opened without following a link (a
// link in its place is replaced by a fresh file); any other name is opened as
// written. The descriptor, or -1.
int open_host_output(const std::string& host_path, bool append, unsigned mode);

// Removes a file written only in part, unless the name is a symbolic link
// (the link is not what was written). Answers whether the name is gone.
bool remove_partial_host_file(const std::string& host_path);

}  // namespace platform
