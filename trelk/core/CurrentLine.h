#pragma once
// Command interpreter: the line being read and the handler's place in it.
#include <cstddef>
#include <string>

#include "trelk/core/Limits.h"

namespace trelk {

// The current line of either pass, as the line reader split it.
struct CurrentLine {
  std::string buffer;        // upper case; after expansion the expanded line
  std::string raw;           // same line, letter case as written
  std::string command_word;  // first blank-delimited word, upper case
  std::size_t arg_cursor = 0;          // the handler's position in buffer
  std::size_t arg_end = NO_POSITION;   // where the last cut_word stopped
  int pass = 1;                        // 1 preprocessing, 2 interpretation (macros expanded)
  bool command_seen = false;           // a command line was met; the next PROCEDURE ends the procedure
  bool procedure_found = false;        // the selected procedure is being read
  bool block_form = false;             // the line is {FILE or {LFILE
  bool clp_block_form = false;         // the line is {ENDCLP
};

}  // namespace trelk
