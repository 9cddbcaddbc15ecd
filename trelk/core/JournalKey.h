#pragma once
#include <string>
#include <string_view>

namespace trelk {

// The key a file TRELK's journal names is compared by: upper case, "\" as the
// separator, no leading ".\", so that "OBJ/a.obj" and ".\OBJ\A.OBJ" meet.
std::string journal_key(std::string_view path);

}  // namespace trelk
