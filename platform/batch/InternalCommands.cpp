// The one table of internal commands: what a line's first word is looked up
// in, what carries the command out, and where it may run.
#include "platform/DosPath.h"
#include "platform/batch/LineText.h"
#include "platform/batch/Session.h"

namespace platform::batch {

// In COMMAND.COM's order of lookup: where one name followed by a separator
// starts another ("REN" and "RENAME"), the first that fits is taken.
const Session::InternalCommand Session::INTERNAL_COMMANDS[] = {
    // name    handler               beside others, whole line
    {"REM",    &Session::cmd_rem,     true,  true},
    {"FOR",    &Session::cmd_for,     false, true},
    {"ECHO",   &Session::cmd_echo,    true,  false},
    {"IF",     &Session::cmd_if,      true,  false},
    {"GOTO",   &Session::cmd_goto,    false, false},
    {"CALL",   &Session::cmd_call,    false, false},
    {"SET",    &Session::cmd_set,     false, false},
    {"PAUSE",  &Session::cmd_pause,   false, false},
    {"SHIFT",  &Session::cmd_shift,   false, false},
    {"EXIT",   &Session::cmd_exit,    false, false},
    {"COPY",   &Session::cmd_copy,    true,  false},
    {"ERASE",  &Session::cmd_erase,   true,  false},
    {"DEL",    &Session::cmd_erase,   true,  false},
    {"TYPE",   &Session::cmd_type,    true,  false},
    {"REN",    &Session::cmd_rename,  true,  false},
    {"RENAME", &Session::cmd_rename,  true,  false},
    {"CD",     &Session::cmd_cd,      false, false},
    {"CHDIR",  &Session::cmd_cd,      false, false},
    {"MD",     &Session::cmd_md,      true,  false},
    {"MKDIR",  &Session::cmd_md,      true,  false},
    {"RD",     &Session::cmd_rd,      true,  false},
    {"RMDIR",  &Session::cmd_rd,      true,  false},
    {"PATH",   &Session::cmd_path,    false, false},
};

// "ECHO.", "CD..", "CD\", "COPY/B" and "PATH=X" name internal commands too: a
// name followed directly by one of ".\/:+=;" ends there.
Session::Dispatch Session::find_internal(std::string_view text) {
  text = trim_left(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  std::string word = dos_upper(text.substr(0, end));
  for (const InternalCommand& c : INTERNAL_COMMANDS)
    if (word == c.name) return {&c, text.substr(end)};
  for (const InternalCommand& c : INTERNAL_COMMANDS) {
    std::string_view name = c.name;
    if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
        std::string_view(".\\/:+=;").find(word[name.size()]) != std::string_view::npos)
      return {&c, text.substr(name.size())};
  }
  return {nullptr, text};
}

void Session::cmd_rem(std::string_view) {}

void Session::cmd_exit(std::string_view) { end_all_ = true; }

}  // namespace platform::batch
