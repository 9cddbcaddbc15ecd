#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole contents of a host file; none when it cannot be opened or read
// to the end (a read that fails half-way gives none, not half a file).
std::optional<std::string> read_host_file(const std::string& host_path);

// Writes all bytes to a file descriptor, going on after short writes and
// interrupts; false when the bytes could not all be written.
bool write_host_fd(int fd, std::string_view bytes);

}  // namespace platform
