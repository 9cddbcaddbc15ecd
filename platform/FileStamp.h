#pragma once
#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

// A file's last-write stamp as the DOS directory search reports it.
// date: bits 15-9 year-1980, 8-5 month, 4-0 day; time: bits 15-11 hours,
// 10-5 minutes, 4-0 seconds/2. Ordered by date, then time, both unsigned.
// A host with finer time stamps adds the full-precision time; equality and
// order stay those of the DOS words, as every stamp shown is.
struct FileStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  // The host's last-write time in nanoseconds since 1970-01-01 UTC, where it keeps one.
  std::optional<std::int64_t> written_ns;

  friend constexpr auto operator<=>(const FileStamp& a, const FileStamp& b) {
    if (auto c = a.date <=> b.date; c != 0) return c;
    return a.time <=> b.time;
  }
  friend constexpr bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.date == b.date && a.time == b.time;
  }
};

// Builds a stamp from calendar parts; years before 1980 clamp to 1980-01-01 00:00:00,
// years after 2107 (the last the 7-bit year field holds) to 2107.
FileStamp make_stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Whether a file written at stamp a is newer than one written at stamp b: by
// the full-precision times where both have one (a file saved within the
// object's two-second slot, but after it, is newer), else by the DOS words
// (equal stamps are not newer).
bool is_newer(const FileStamp& a, const FileStamp& b);

// Whether a file that stood at before (none: it was not there) has been
// written by the time it stands at now (none: it is gone, which is no
// write): by the full-precision times where both have one, so that a write
// within the old stamp's two-second slot shows, else by the DOS words.
bool written_since(const std::optional<FileStamp>& before, const std::optional<FileStamp>& now);

}  // namespace platform
