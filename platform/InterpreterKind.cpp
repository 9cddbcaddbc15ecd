/*
 * Compares the upper-cased last component of the path, cut after the last backslash, slash or
 * colon, with one program name.
 */
#include "platform/InterpreterKind.h"

#include "platform/DosPath.h"

namespace platform {

bool is_nt_interpreter(std::string_view host_path, bool windows_host) {
  std::size_t cut = host_path.find_last_of("\\/:");
  std::string name = dos_upper(cut == std::string_view::npos ? host_path : host_path.substr(cut + 1));
  if (windows_host) return name != "COMMAND.COM";
  return name == "CMD.EXE";
}

}  // namespace platform
