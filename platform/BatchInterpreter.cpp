#include "platform/BatchInterpreter.h"

#include "platform/batch/Session.h"

namespace platform {

int run_builtin_interpreter(HostPaths& paths, std::string_view text) {
  batch::Session session(paths);
  return session.run_text(text);
}

}  // namespace platform
