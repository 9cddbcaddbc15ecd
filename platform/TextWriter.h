#pragma once
#include <string>
#include <string_view>

namespace platform {

// A text-mode output stream: every line feed written becomes CR LF on disk,
// on every host. The file exists from the moment the writer was created.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  // Appends text, turning each '\n' into CR LF.
  void write(std::string_view text);
  // Appends one character (same translation).
  void put(char c) { write(std::string_view(&c, 1)); }
  // How many line ends were written so far: the number of the line being written, from 0.
  std::size_t lines() const { return lines_; }
  // Hands what was written so far to the system (not yet to the disk), so
  // that a process killed afterwards loses none of it; false when that
  // failed. A writer that holds nothing back has nothing to do.
  virtual bool flush() { return true; }
  // Flushes and closes; false when the data could not be stored. Idempotent.
  virtual bool close() = 0;
  // The same, once the data is on the disk itself, not only in the system's
  // cache (for a record that must outlive a power cut); where the host
  // cannot tell, as close.
  virtual bool close_synced() { return close(); }
  // Why the data could not be stored, in the system's words ("No space left
  // on device", "File too large"), once close or a write failed; else empty.
  virtual std::string failure_reason() const { return {}; }

 protected:
  // Receives the already translated bytes.
  virtual void write_raw(std::string_view bytes) = 0;

 private:
  std::size_t lines_ = 0;
};

}  // namespace platform
