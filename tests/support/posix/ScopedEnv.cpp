#include "tests/support/ScopedEnv.h"

#include <stdlib.h>

namespace testsupport {

void ScopedEnv::put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace testsupport
