#pragma once
// Macro expander: the text being expanded and what its macros said about the line.
#include <cstddef>
#include <string>

namespace trelk {

// The expander's input, position and output, and the line's marks.
struct MacroState {
  std::string expanded_line;  // the expander's output
  std::string text;   // the text being expanded (the line, or an identifier's value)
  std::string value;  // the value of the macro being evaluated
  std::size_t cursor = 0;  // position in text
  bool in_identifier_value = false;  // expanding an identifier's value: the one level of nesting
  bool failed = false;          // the current macro reported an error; its value is dropped
  bool stop_expansion = false;  // the rest of the line stays unexpanded
  bool star_used = false;       // the line holds the * macro
  long star_level = 1;          // the ERRORLEVEL the * macro tests
  bool force_redirect = false;  // $>$ on the line
  bool suppress_redirect = false;  // $<$ on the line
  bool linkfile_named = false;  // the line holds $F$
};

}  // namespace trelk
