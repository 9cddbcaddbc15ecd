#pragma once
#include <string>
#include <string_view>

namespace trelk {

// A path as TRELK writes it into the batch file or the link file: unchanged
// when it holds no blank, else in double quotes, as cmd.exe and the linkers
// read a name with blanks. A "\" in front of the closing quote is doubled, so
// that a program splitting its command line the usual way does not take it
// for an escaped quote.
std::string quote_if_blank(std::string_view path);

}  // namespace trelk
