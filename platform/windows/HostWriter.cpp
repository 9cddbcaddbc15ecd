#include "platform/windows/HostWriter.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/HostPaths.h"
#include "platform/windows/SystemMessage.h"

namespace platform::windows {

namespace {

// The runtime sets its error numbers on failure only: cleared before each
// call, they then tell of that call alone.
void clear_error() {
  errno = 0;
  _doserrno = 0;
}

}  // namespace

HostWriter::HostWriter(HostPaths& paths, std::string host_path, std::FILE* file)
    : paths_(paths), host_path_(std::move(host_path)), file_(file) {}

HostWriter::~HostWriter() { close(); }

bool HostWriter::close() {
  if (file_ == nullptr) return ok_;
  clear_error();
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
  clear_error();
  if (std::fclose(file_) != 0) fail();
  file_ = nullptr;
  paths_.note_written(host_path_);
  return ok_;
}

bool HostWriter::flush() {
  if (file_ == nullptr) return ok_;
  clear_error();
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
  return ok_;
}

bool HostWriter::close_synced() {
  if (file_ == nullptr) return ok_;
  clear_error();
  // The runtime's buffer first: what it still holds the system has not seen.
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    fail();
    return close();
  }
  clear_error();
  const intptr_t handle = ::_get_osfhandle(::_fileno(file_));
  if (handle == -1)
    fail();
  else if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)))
    fail_with(::GetLastError());
  return close();
}

void HostWriter::write_raw(std::string_view bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  clear_error();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
}

void HostWriter::fail() {
  if (ok_) reason_ = runtime_failure_reason();
  ok_ = false;
}

void HostWriter::fail_with(unsigned long code) {
  if (ok_) reason_ = system_message(code);
  ok_ = false;
}

}  // namespace platform::windows
