#include "tests/support/ScopedEnv.h"

#include <stdlib.h>

namespace testsupport {

void ScopedEnv::put(const std::string& name, const std::optional<std::string>& value) {
  // _putenv_s keeps the C runtime's copy (getenv) and the process's in step;
  // an empty value removes the variable.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace testsupport
