#include "trelk/planner/LinkFile.h"

#include <algorithm>
#include <new>
#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/core/QuotedPath.h"
#include "trelk/planner/ControlPhase.h"
#include "trelk/planner/FileLocator.h"

namespace trelk {

namespace {

// The OBJECT, LIBRARY, SEARCH and ALLOCATE frame: closes the control phase,
// refuses the command inside a CLP sequence, then hands each name of the
// list to one_name.
template <typename OneName>
void for_each_list_name(RunState& rs, OneName one_name) {
  rs.line.command_seen = true;
  // This sets linker_kind, which script_kind must be able to rely on before the first name is
  // written.
  if (rs.diag.control_phase) close_control_phase(rs);
  if (rs.clp.in_sequence) {
    report_error(rs, compose("%s command invalid inside %s...%s sequence.", {rs.line.command_word, "CLP", "ENDCLP"}));
    return;
  }
  // The word stays fixed: the names are reported with it whatever the handler does.
  const std::string word = rs.line.command_word;
  const std::string line = rs.line.buffer;
  // Starts behind the command word, clamped to the line's end: a bare OBJECT gives cursor 6 in a
  // line of 6 characters and is reported as a missing name.
  std::size_t cursor = std::min(rs.line.arg_cursor + word.size(), line.size());
  for (;;) {
    cursor = skip_blanks(line, cursor);
    if (cursor >= line.size()) {
      report_error(rs, compose("%s filename missing.", {word}));
      return;
    }
    bool more = false;
    std::size_t next = 0;
    const NameParts parts = split_name(next_list_name(line, cursor, more, next));
    // A name without a base is reported, but the names after it are still handled.
    if (parts.base.empty())
      report_error(rs, compose("%s filename missing.", {word}));
    else
      one_name(parts, word);
    if (!more) return;
    cursor = next;
  }
}

// One OBJECT name: found along the OBJ variable and OPATH, always as .OBJ.
void one_object(RunState& rs, const NameParts& parts) {
  LocateResult found = locate_file(rs, parts.drive + parts.directory, parts.base, ".OBJ", "OBJ", rs.control.opath);
  if (!found.found) {
    report_error(rs, compose("File %s%s not found.", {parts.base, ".OBJ"}));
    return;
  }
  // found_dir already holds the full directory, so has_directory is true; otherwise the current
  // object directory would be put in front of it.
  write_object_entry(rs, found.found_dir + parts.base, true, ".OBJ");
}

// One library name: found along the LIB variable and LPATH, always as .LIB;
// kept for the response file, written at once into a script.
void one_library(RunState& rs, const NameParts& parts, const std::string& word) {
  LocateResult found = locate_file(rs, parts.drive + parts.directory, parts.base, ".LIB", "LIB", rs.control.lpath);
  if (!found.found) {
    report_error(rs, compose("File %s%s not found.", {parts.base, ".LIB"}));
    return;
  }
  std::string path = found.found_dir + parts.base + ".LIB";
  try {
    rs.link.library_list.push_back(LibraryEntry{path});
  } catch (const std::bad_alloc&) {
    report_error(rs, "Internal error: Allocation error.");
    return;
  }
  if (!script_kind(rs)) return;
  std::string_view head = "LIBRARY ";
  if (word == "SEARCH")
    head = "SEARCH ";
  else if (word == "ALLOCATE")
    head = rs.planner.linker_kind == LINKER_KIND_BLINKER ? "ALLOCATE " : "SEARCH ";
  write_link_text(rs, std::string(head) + quote_if_blank(path) + "\n");
}

}  // namespace

void write_link_text(RunState& rs, std::string_view text) {
  if (rs.run.link_stream) rs.run.link_stream->write(text);
}

void write_object_entry(RunState& rs, std::string_view name, bool has_directory,
                        std::string_view extension) {
  std::string entry;
  const bool script = script_kind(rs);
  if (!script && !rs.link.first_entry) entry = "+\n";
  if (script) entry += "FILE ";
  const std::string& dir = current_object_dir(rs);
  std::string path;
  if (!has_directory && !dir.empty()) {
    path += dir;
    path += '\\';
  }
  path.append(name);
  // Without an OUTPUT line a script linker names the program after it.
  if (script && rs.link.first_entry) rs.link.script_first_file = path;
  path.append(extension);
  entry += quote_if_blank(path);
  if (script) entry += '\n';
  write_link_text(rs, entry);
  rs.link.first_entry = false;
}

void handle_object_command(RunState& rs) {
  for_each_list_name(rs, [&rs](const NameParts& parts, const std::string&) { one_object(rs, parts); });
}

void handle_library_command(RunState& rs) {
  for_each_list_name(rs, [&rs](const NameParts& parts, const std::string& word) { one_library(rs, parts, word); });
}

bool pass_to_linker(RunState& rs) {
  rs.line.command_seen = true;
  if (!script_kind(rs)) return false;
  const std::string& word = rs.line.command_word;
  if (rs.clp.in_sequence) {
    report_error(rs, compose("%s command invalid inside %s...%s sequence.", {word, "CLP", "ENDCLP"}));
    return false;
  }
  if (word == "BLINKER" && rs.planner.linker_kind != LINKER_KIND_BLINKER) return false;
  write_link_text(rs, rs.line.raw + "\n");
  return true;
}

void finish_link_file(RunState& rs) {
  if (script_kind(rs)) return;
  if (rs.control.output_name.empty() && rs.planner.source_count != 0) rs.control.output_name = rs.planner.first_object_name;
  std::string tail = "\n";
  tail += rs.control.output_name + "\n";
  tail += rs.control.linkmap_text + "\n";
  for (std::size_t i = 0; i < rs.link.library_list.size(); ++i) {
    if (i != 0) tail += "+\n";
    tail += quote_if_blank(rs.link.library_list[i].path);
  }
  tail += "\n";
  write_link_text(rs, tail);
}

}  // namespace trelk
