#include "platform/FileStamp.h"

namespace platform {

FileStamp make_stamp(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return FileStamp{static_cast<std::uint16_t>((0 << 9) | (1 << 5) | 1), 0, std::nullopt};
  if (year > 1980 + 127) year = 1980 + 127;
  FileStamp s;
  s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((month & 0xF) << 5) | (day & 0x1F));
  // Seconds are stored halved to fit five bits: 31 becomes 15, which stands for 30.
  s.time = static_cast<std::uint16_t>(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) | ((second / 2) & 0x1F));
  return s;
}

}  // namespace platform

namespace platform {

bool is_newer(const FileStamp& a, const FileStamp& b) {
  // Nanoseconds decide only when both stamps have them; equal ones are not newer.
  if (a.written_ns && b.written_ns) return *a.written_ns > *b.written_ns;
  return a > b;
}

bool written_since(const std::optional<FileStamp>& before, const std::optional<FileStamp>& now) {
  if (!now) return false;
  if (!before) return true;
  if (now->written_ns && before->written_ns) return *now->written_ns != *before->written_ns;
  return *now != *before;
}

}  // namespace platform
