#pragma once
// Driver, flags: what the command-line flags and FLAGS lines have set.

namespace trelk {

// One field per flag letter (the letter in the comment).
struct FlagSettings {
  bool redirect_compile = true;   // 1
  bool redirect_link = true;      // 2
  bool force_compile = false;     // C
  bool link_objects = true;       // K
  bool list_procedures = false;   // P
  bool line_numbers = true;       // L
  bool quiet = false;             // Q
  bool syntax_only = false;       // S
  bool assume_memvars = false;    // V
  bool delete_temporaries = true; // !Z
};

}  // namespace trelk
