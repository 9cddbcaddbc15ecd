#pragma once
// The writer of the files TRELK and TRELKCON make on Windows: a C runtime
// stream in binary mode, whose failures are kept with the system's reason.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/TextWriter.h"

namespace platform {
class HostPaths;
}

namespace platform::windows {

// A file opened for writing; remembers the first failed write, and why, so
// that closing it reports lost data instead of pretending success.
class HostWriter : public TextWriter {
 public:
  // Takes over the stream; the paths hear of the file once it is closed.
  HostWriter(HostPaths& paths, std::string host_path, std::FILE* file);
  // Closes the stream if that was not done.
  ~HostWriter() override;

  // Hands the runtime's buffer to the system; false when data was lost.
  bool flush() override;
  // Flushes the runtime's buffer and closes; false when data was lost.
  bool close() override;
  // The same, once the system has written the file's data to the disk
  // (FlushFileBuffers): a flush the system refuses counts as a failed write.
  bool close_synced() override;
  // The system's words for the first failure; empty when none.
  std::string failure_reason() const override { return reason_; }

 protected:
  // Appends to the runtime's buffer.
  void write_raw(std::string_view bytes) override;

 private:
  // Notes the first failure, with the reason the runtime has for it.
  void fail();
  // Notes the first failure, with the system's words for a Win32 error code.
  void fail_with(unsigned long code);

  HostPaths& paths_;
  std::string host_path_;
  std::FILE* file_;
  bool ok_ = true;
  std::string reason_;
};

}  // namespace platform::windows
