// The system's reason for a failed write, as TRELK prints it on the line
// after its own message: one line of the system's words, nothing more.
#include "platform/windows/SystemMessage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/TempDir.h"

namespace {

using platform::windows::runtime_failure_reason;
using platform::windows::system_message;

// Whether a text is one line of words: not empty, no line end, no blank at the end.
bool one_line(const std::string& text) {
  return !text.empty() && text.find_first_of("\r\n") == std::string::npos && text.back() != ' ';
}

TEST(SystemMessage, AnErrorCodeGivesOneLineOfTheSystemsWords) {
  for (DWORD code : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_HANDLE_DISK_FULL, ERROR_GEN_FAILURE}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(one_line(system_message(code))) << "[" << system_message(code) << "]";
  }
  EXPECT_EQ(system_message(0x3FFFFFF0UL), "");  // no message of the system's
}

TEST(SystemMessage, AFailedRuntimeWriteIsToldInTheSystemsWords) {
  testsupport::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testsupport::write_file(dir.at("R.TXT"), "r");
  // A write on a descriptor opened for reading fails in the system, which
  // the runtime notes in _doserrno as well as errno.
  const int fd = ::_open(dir.at("R.TXT").c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  errno = 0;
  _doserrno = 0;
  EXPECT_LT(::_write(fd, "x", 1), 0);
  const std::string reason = runtime_failure_reason();
  ::_close(fd);
  EXPECT_TRUE(one_line(reason)) << "[" << reason << "]";
  // Where the runtime alone knows (no system error), its own words for errno.
  errno = ENOSPC;
  _doserrno = 0;
  EXPECT_EQ(runtime_failure_reason(), std::strerror(ENOSPC));
  errno = 0;
  EXPECT_EQ(runtime_failure_reason(), "");
}

}  // namespace
