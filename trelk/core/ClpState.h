#pragma once
// Build planner, CLP sequences: the open CLP...ENDCLP sequence and the CLP files made.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Platform.h"

namespace trelk {

// Which reading of a CLP sequence's members is running.
enum ClpPass { CLP_PASS_SCAN = 1, CLP_PASS_RECHECK = 2, CLP_PASS_COPY = 3 };

// A CLP file made by this run (name in the current directory).
struct ClpFile {
  std::string file_name;  // name + ".CLP"
};

// The CLP sequence being read and what the run's sequences left behind.
struct ClpState {
  bool in_sequence = false;
  int pass = CLP_PASS_SCAN;
  std::string name;
  std::string ext;
  long start_position = 0;  // behind the CLP line, where the rereadings start
  int start_line = 0;
  bool compile_needed_before = false;  // restored for the OBJALT recheck
  std::unique_ptr<platform::TextWriter> work_stream;
  bool group_needs_compile = false;
  bool has_outside_member = false;  // a member lies outside the current directory: it is copied in
  int member_count = 0;
  std::vector<ClpFile> file_list;
  // CLP files an earlier run made and its journal names (by journal_key): a
  // file of such a name is TRELK's to replace; any other is the user's.
  std::unordered_set<std::string> made_earlier;
  bool sources_copied = false;  // copy lines were written: the clean-up deletes the copies
};

}  // namespace trelk
