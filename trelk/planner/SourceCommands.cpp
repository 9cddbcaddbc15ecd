#include "trelk/planner/SourceCommands.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/JournalKey.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/core/QuotedPath.h"
#include "trelk/planner/ControlPhase.h"
#include "trelk/planner/FileLocator.h"
#include "trelk/planner/LinkFile.h"
#include "trelk/steps/CompileStep.h"

namespace trelk {

namespace {

// What became of one name of a source list.
struct NameOutcome {
  bool more = false;            // another name follows in the list
  std::size_t next = 0;         // cursor behind the name's comma (when more)
  bool block_unread = false;    // the name was refused before its block was read
};

// The block lines a skip passes over without a word.
enum class SkipQuiet { DOS_ONLY, DOS_AND_INC, EVERYTHING };

// Reads a block's remaining lines up to and including "}" (or the end of the
// file), reporting every line the block may not hold there.
void skip_block(RunState& rs, SkipQuiet quiet) {
  while (!next_command_line(rs)) {
    const std::string& word = rs.line.command_word;
    if (word == "}") return;
    if (quiet == SkipQuiet::EVERYTHING || word == "DOS") continue;
    if (quiet == SkipQuiet::DOS_AND_INC && word == "INC") continue;
    report_error(rs, compose("Invalid command.  Expecting %s.", {"}"}));
  }
}

// The object file a source is checked against.
std::string object_path(const RunState& rs, std::string_view base) {
  const std::string& dir = current_object_dir(rs);
  std::string path;
  if (!dir.empty()) path = dir + "\\";
  path += rs.clp.in_sequence ? std::string(rs.clp.name) : std::string(base);
  path += ".OBJ";
  return path;
}

// The stamp of an include file, or none when it cannot be found; a file is
// looked up only the first time any source names it.
std::optional<platform::FileStamp> include_stamp(RunState& rs, const NameParts& parts,
                                                 const std::string& extension) {
  // The drive and directory are one text: the first list the search takes.
  std::string_view directory = parts.directory;
  std::string joined;
  if (!parts.drive.empty()) directory = joined = parts.drive + parts.directory;
  auto cached = rs.planner.include_stamps.find(IncludeNameView(directory, parts.base, extension));
  if (cached != rs.planner.include_stamps.end()) return cached->second;
  LocateResult found = locate_file(rs, directory, parts.base, extension, "INCLUDE", rs.control.ipath);
  std::optional<platform::FileStamp> stamp;
  if (found.found) stamp = found.stamp;
  rs.planner.include_stamps.emplace(IncludeName{std::string(directory), parts.base, extension}, stamp);
  return stamp;
}

// An include name as it was looked for: drive, directory, base name, extension.
std::string name_searched(const NameParts& parts, const std::string& extension) {
  return parts.drive + parts.directory + parts.base + extension;
}

// Examines the names of the INC line in line.buffer until one is newer than
// the object; answers whether one was, and names it in newer.
bool include_line_newer(RunState& rs, platform::FileStamp object_stamp, std::string& newer) {
  std::size_t cursor = std::min(rs.line.arg_cursor + rs.line.command_word.size(), rs.line.buffer.size());
  for (;;) {
    cursor = skip_blanks(rs, cursor);
    if (cursor >= rs.line.buffer.size()) {
      report_error(rs, compose("%s filename missing.", {"INC"}));
      return false;
    }
    bool more = false;
    std::size_t next = 0;
    std::string name = next_list_name(rs.line.buffer, cursor, more, next);
    NameParts parts = split_name(name);
    if (parts.base.empty()) {
      report_error(rs, compose("%s filename missing.", {"INC"}));
    } else {
      std::string extension = parts.extension.empty() ? rs.run.include_ext : parts.extension;
      std::optional<platform::FileStamp> stamp = include_stamp(rs, parts, extension);
      if (!stamp) {
        // The name as looked for: a typo shows where the line alone would not.
        report_error(rs, compose("%s filename not found. %s", {"INC", name_searched(parts, extension)}));
      } else if (platform::is_newer(*stamp, object_stamp)) {
        newer = name_searched(parts, extension);
        return true;
      }
    }
    if (!more) return false;
    cursor = std::max(next, cursor + 1);
  }
}

// Whether the source with this stamp needs compiling, and why (in cause, for
// --explain). For a block form it also reads the INC lines and leaves
// input_stream in front of the block's DOS lines (out of date, outside a CLP
// sequence) or behind its "}".
bool check_up_to_date(RunState& rs, platform::FileStamp source_stamp, std::string_view base, std::string& cause) {
  bool needs = true;
  platform::FileStamp object_stamp;
  const std::string object_name = object_path(rs, base);
  if (rs.flags.force_compile) {
    cause = "/C forces every source";
  } else {
    std::optional<platform::FileStamp> object = stamp_of(rs, object_name);
    // An object whose step failed, or never finished, is not trusted whatever its stamp.
    if (object && !rs.planner.distrusted_objects.empty() &&
        rs.planner.distrusted_objects.count(journal_key(object_name))) {
      object.reset();
      needs = true;
      cause = "the step that made the object " + object_name + " failed or never finished";
    } else if (object) {
      object_stamp = *object;
      needs = platform::is_newer(source_stamp, object_stamp);
      if (needs) cause = "the source is newer than the object " + object_name;
    } else {
      cause = "the object " + object_name + " is missing";
    }
  }
  if (!rs.line.block_form) return needs;

  long mark = take_position(rs);
  int mark_line = rs.diag.line_number;
  if (mark < 0) return false;
  bool closed = false;
  for (;;) {
    if (next_command_line(rs)) return needs;
    const std::string& word = rs.line.command_word;
    if (word == "}") {
      closed = true;
      break;
    }
    if (word == "DOS") {
      if (!rs.clp.in_sequence) break;
      report_error(rs, compose("%s invalid inside %s...%s.", {"DOS", "CLP", "ENDCLP"}));
    } else if (word == "INC") {
      std::string newer;
      if (!needs && include_line_newer(rs, object_stamp, newer)) {
        needs = true;
        cause = "the include file " + newer + " is newer than the object " + object_name;
      }
    } else {
      std::string text = compose("Invalid command.  Expecting %s, ", {"INC"});
      if (!rs.clp.in_sequence) text += "DOS, ";
      text += "or }.";
      report_error(rs, text);
    }
    mark = take_position(rs);
    mark_line = rs.diag.line_number;
    if (mark < 0) return false;
  }

  if (needs) {
    if (rs.clp.in_sequence) return true;
    // The compile step reads the block's DOS lines and its "}" from here.
    if (!set_position(rs, mark)) return false;
    rs.diag.line_number = mark_line;
    return true;
  }
  if (!closed) skip_block(rs, SkipQuiet::DOS_ONLY);
  return false;
}

// Whether a directory prefix names the current directory: ".\", ".\.\", "./".
bool names_current_directory(std::string_view dir) {
  if (dir.empty()) return false;
  for (std::size_t i = 0; i < dir.size(); i += 2)
    if (dir[i] != '.' || i + 1 >= dir.size() || (dir[i + 1] != '\\' && dir[i + 1] != '/')) return false;
  return true;
}

// One name of the list at cursor in line: finds the source, decides and
// writes what it needs.
NameOutcome process_source_name(RunState& rs, bool is_lfile, std::string_view line,
                                std::size_t cursor, const std::string& word) {
  NameOutcome outcome;
  std::string name = next_list_name(line, cursor, outcome.more, outcome.next);
  NameParts parts = split_name(name);
  std::string extension = parts.extension.empty() ? rs.run.source_ext : parts.extension;

  if (is_lfile) {
    if (!parts.drive.empty() || !parts.directory.empty()) {
      report_error(rs, compose("Path specified for %s command.", {word}));
      outcome.block_unread = true;
      return outcome;
    }
  } else if (parts.base.empty()) {
    report_error(rs, compose("%s filename missing.", {word}));
    outcome.block_unread = true;
    return outcome;
  }

  std::string first_list = is_lfile ? rs.control.ldir + "\\" : parts.drive + parts.directory;
  LocateResult source = locate_file(rs, first_list, parts.base, extension, "PRG", rs.control.fpath);
  if (!source.found) {
    report_error(rs, compose("File %s%s not found.", {parts.base, extension}));
    outcome.block_unread = true;
    return outcome;
  }
  // ".\A" in a sequence is the member in the current directory itself: not
  // its namesake elsewhere, and nothing to copy.
  if (rs.clp.in_sequence && names_current_directory(source.found_dir)) source.found_dir.clear();
  if (rs.clp.pass == CLP_PASS_SCAN) select_alt_object_dir(rs, source.found_dir);

  if (rs.clp.pass == CLP_PASS_COPY && !source.found_dir.empty()) {
    // The scan refused this name for its namesake here: copying it in would
    // overwrite the user's file, and the clean-up would then delete it.
    if (stamp_of(rs, ".\\" + parts.base + extension)) {
      outcome.block_unread = true;
      return outcome;
    }
    try {
      rs.planner.copied_source_list.push_back(CopiedSource{parts.base, extension});
    } catch (const std::bad_alloc&) {
      report_error(rs, "Internal error: Allocation error.");
    }
    if (rs.run.batch_stream) {
      rs.run.batch_stream->write("Copy " + quote_if_blank(source.found_dir + parts.base + extension) + " .\\" +
                             parts.base + extension + " >NUL:\n");
    }
    if (rs.line.block_form) skip_block(rs, SkipQuiet::DOS_AND_INC);
    return outcome;
  }

  if (rs.clp.in_sequence && !source.found_dir.empty()) {
    // A link of the name, even a dangling one, would take the copy to where it points.
    const std::string namesake = ".\\" + parts.base + extension;
    if (stamp_of(rs, namesake) || rs.os.is_link(namesake)) {
      report_error(rs, "Source file already exists in current directory.");
      outcome.block_unread = true;
      return outcome;
    }
    rs.clp.has_outside_member = true;
  }
  if (rs.clp.pass == CLP_PASS_SCAN && rs.clp.in_sequence) {
    if (rs.clp.work_stream)
      rs.clp.work_stream->write(source.found_dir + parts.base + extension + "\n");
    ++rs.clp.member_count;
  }

  std::string cause;
  if (check_up_to_date(rs, source.stamp, parts.base, cause)) {
    rs.planner.compile_needed = true;
    const std::string source_name = source.found_dir + parts.base + extension;
    if (rs.clp.in_sequence) {
      rs.clp.group_needs_compile = true;
      if (rs.run.explain && rs.planner.group_cause.empty())
        rs.planner.group_cause = rs.flags.force_compile ? cause : "for its member " + source_name + ", " + cause;
    } else {
      if (rs.run.explain) rs.planner.compile_causes.push_back(source_name + " is compiled: " + cause + ".");
      compile_step(rs, source.found_dir, parts.base, extension);
    }
  }
  if (!rs.clp.in_sequence) write_object_entry(rs, parts.base, false, ".OBJ");
  if (rs.planner.source_count == 1) rs.planner.first_object_name = rs.clp.in_sequence ? rs.clp.name : parts.base;
  ++rs.planner.source_count;
  return outcome;
}

}  // namespace

void handle_source_command(RunState& rs, bool is_lfile) {
  // Block lines are read into line.buffer, so the list is worked from a copy.
  std::size_t start = std::min(rs.line.arg_cursor, rs.line.buffer.size());
  std::string line = rs.line.buffer.substr(start, MAX_TEXT);
  const std::string word = rs.line.command_word;
  std::size_t cursor = std::min(word.size(), line.size());
  rs.line.arg_cursor = cursor;

  rs.line.command_seen = true;
  if (rs.diag.control_phase) close_control_phase(rs);

  if (!rs.clp.in_sequence && !rs.planner.clipper_single_module) {
    report_error(rs, "Wrong Clipper version for single module compiles. Use CLP");
    // The block belongs to the refused command; its lines are not commands.
    if (rs.line.block_form) skip_block(rs, SkipQuiet::EVERYTHING);
    return;
  }

  for (;;) {
    cursor = skip_blanks(line, cursor);
    rs.line.arg_cursor = cursor;
    if (cursor >= line.size()) {
      report_error(rs, compose("%s filename missing.", {word}));
      if (rs.line.block_form) skip_block(rs, SkipQuiet::DOS_AND_INC);
      return;
    }
    const long mark = take_position(rs);
    if (mark < 0) return;
    int mark_line = rs.diag.line_number;

    NameOutcome outcome = process_source_name(rs, is_lfile, line, cursor, word);
    if (!outcome.more) {
      // A refused last name leaves its block unread; pass over it quietly so
      // its INC and DOS lines are not taken for misplaced commands.
      if (outcome.block_unread && rs.line.block_form) skip_block(rs, SkipQuiet::EVERYTHING);
      return;
    }
    rs.line.command_word = word;
    cursor = std::max(outcome.next, cursor + 1);
    rs.diag.line_number = mark_line;
    if (!set_position(rs, mark)) return;
  }
}

}  // namespace trelk
