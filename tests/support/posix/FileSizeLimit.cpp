#include "tests/support/FileSizeLimit.h"

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_FSIZE, &rl) != 0) return;
  old_limit_ = rl.rlim_cur;
  // Only the soft limit comes down, so that it can go up again afterwards.
  rl.rlim_cur = bytes;
  old_handler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
  active_ = ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
  if (!active_) ::signal(SIGXFSZ, old_handler_);
}

FileSizeLimit::~FileSizeLimit() {
  if (!active_) return;
  struct rlimit rl;
  ::getrlimit(RLIMIT_FSIZE, &rl);
  rl.rlim_cur = static_cast<rlim_t>(old_limit_);
  ::setrlimit(RLIMIT_FSIZE, &rl);
  ::signal(SIGXFSZ, old_handler_);
}

}  // namespace testsupport
