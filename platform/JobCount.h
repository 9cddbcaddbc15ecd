#pragma once
#include <optional>
#include <string>

namespace platform {

// More programs at a time than any machine here runs well.
constexpr int MAX_JOBS = 256;

// The number of jobs a TRELK_JOBS value asks for: 1 unless it holds a
// number above 1 (unset, empty or anything but digits: 1); at most MAX_JOBS.
int jobs_from_text(const std::optional<std::string>& value);

}  // namespace platform
