#include "trelk/core/MacroExpansion.h"

#include <algorithm>
#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/NameParts.h"
#include "trelk/core/ObjectDirectory.h"
#include "trelk/steps/DosLines.h"
#include "trelk/steps/MacroText.h"

namespace trelk {

namespace {

constexpr std::string_view UNKNOWN_MACRO_CHARACTER = "Macro error.  Unknown macro character.";

void run_expansion(RunState& rs);

// The output is full: nothing more may be added to the line.
bool output_full(const RunState& rs) { return rs.macro.expanded_line.size() >= EXPANDED_LINE_MAX; }

// Reads a name up to the closing "$" (or limit characters), upper case.
std::string read_macro_name(RunState& rs, std::size_t limit) {
  std::string name;
  while (name.size() < limit) {
    int c = macro_char_upper(rs.macro);
    if (c < 0 || c == '$') break;
    name.push_back(static_cast<char>(c));
    ++rs.macro.cursor;
  }
  return name;
}

// Expands an identifier's text in place of the macro that named it: the one
// level of nesting. Its output goes straight into expanded_line.
void expand_identifier_text(RunState& rs, std::string text) {
  rs.macro.in_identifier_value = true;
  std::string saved_text = std::move(rs.macro.text);
  std::size_t saved_cursor = rs.macro.cursor;
  rs.macro.text = std::move(text);
  rs.macro.cursor = 0;
  run_expansion(rs);
  rs.macro.text = std::move(saved_text);
  rs.macro.cursor = saved_cursor;
  rs.macro.value.clear();
  rs.macro.in_identifier_value = false;
}

// %name: an environment variable, empty when unset.
void evaluate_env_macro(RunState& rs) {
  ++rs.macro.cursor;
  const std::string name = read_macro_name(rs, MAX_TEXT);
  rs.macro.value.clear();
  if (auto value = rs.os.get_env(name)) append_macro_value(rs.macro, *value);
}

// =name, ==Nn, ==Vn. Inside an identifier's text nothing is evaluated, so the
// cursor stays on "=" and the caller reports the missing "$".
void evaluate_identifier_macro(RunState& rs) {
  if (rs.macro.in_identifier_value) return;
  rs.macro.value.clear();
  ++rs.macro.cursor;
  std::string text;
  if (macro_char(rs.macro) == '=') {
    ++rs.macro.cursor;
    int letter = macro_char_upper(rs.macro);
    if (letter != 'N' && letter != 'V') {
      report_macro_error(rs, "Macro error.  Character after == must be N or V.");
      return;
    }
    ++rs.macro.cursor;
    long n = 1;
    if (!read_macro_number(rs, "Macro error.  No numeric characters found in identifier number argument.", n))
      return;
    if (macro_char(rs.macro) != '$') return;
    text = rs.identifiers.by_number(n, letter == 'V').value_or("");
  } else {
    const std::string name = read_macro_name(rs, MAX_IDENTIFIER_LENGTH);
    if (macro_char(rs.macro) != '$') {
      report_macro_error(rs, "Macro error.  Identifier must be <= 31 charactrers.");
      return;
    }
    text = rs.identifiers.find(name).value_or("");
  }
  expand_identifier_text(rs, std::move(text));
}

// The X macro: parts of the OUTPUT name in the order the letters are written.
void evaluate_output_macro(RunState& rs) {
  rs.macro.value.clear();
  ++rs.macro.cursor;
  NameParts parts = split_name(rs.control.output_name);
  bool any_letter = false;
  for (;;) {
    int c = macro_char_upper(rs.macro);
    if (c < 0 || c == '$') break;
    switch (c) {
      case 'P':
        append_macro_value(rs.macro, parts.drive);
        append_macro_value(rs.macro, parts.directory);
        break;
      case 'N':
        append_macro_value(rs.macro, parts.base);
        break;
      case 'E':
      case 'C':
        append_macro_value(rs.macro, parts.extension);
        break;
      default:
        report_macro_error(rs, UNKNOWN_MACRO_CHARACTER);
        return;
    }
    any_letter = true;
    ++rs.macro.cursor;
  }
  if (!any_letter) {
    append_macro_value(rs.macro, parts.drive);
    append_macro_value(rs.macro, parts.directory);
    append_macro_value(rs.macro, parts.base);
    append_macro_value(rs.macro, parts.extension);
  }
  rs.macro.value = path_for_line(rs, rs.macro.value);
}

// " -x" when the condition holds, else empty: the C macros' switches.
std::string switch_if(bool condition, std::string_view text) {
  return condition ? std::string(text) : std::string();
}

// The value of a two-letter macro, or false when the pair is not listed.
bool two_letter_value(const RunState& rs, int kind, int letter, std::string& value) {
  const std::string& object_dir = current_object_dir(rs);
  switch (kind) {
    case 'C':
      switch (letter) {
        case 'L': value = switch_if(rs.flags.line_numbers, " -l"); return true;
        case 'O':
          value = switch_if(rs.planner.clipper_accepts_o && !object_dir.empty() && !rs.flags.syntax_only,
                            " -o" + path_for_line(rs, object_dir));
          return true;
        case 'Q': value = switch_if(rs.flags.quiet, " -q"); return true;
        case 'S': value = switch_if(rs.flags.syntax_only, " -s"); return true;
        case 'T':
          value = switch_if(rs.control.cliptemp_seen && rs.planner.clipper_accepts_t, " -t" + rs.control.cliptemp_drive);
          return true;
        case 'V': value = switch_if(rs.flags.assume_memvars, " -v"); return true;
      }
      return false;
    case 'D':
      if (letter == 'L') value = rs.control.ldir;
      else if (letter == 'O') value = object_dir;
      else return false;
      return true;
    case 'E':
      if (letter == 'F') value = rs.run.source_ext;
      else if (letter == 'I') value = rs.run.include_ext;
      else return false;
      return true;
    case 'K':
      if (letter == 'M') value = rs.control.linkmap_text;
      else if (letter == 'N') value = rs.control.linker_name;
      else return false;
      return true;
    case 'P':
      switch (letter) {
        case 'F': value = rs.control.fpath; return true;
        case 'I': value = rs.control.ipath; return true;
        case 'L': value = rs.control.lpath; return true;
        case 'O': value = rs.control.opath; return true;
      }
      return false;
    case 'V':
      if (letter != 'T') return false;
      value = rs.control.cliptemp_drive;
      return true;
    case 'Y':
      if (letter != 'C') return false;
      value = rs.clp.in_sequence ? "CLP" : "NOTCLP";
      return true;
    case 'Z':
      switch (letter) {
        case '1': value = rs.flags.redirect_compile ? "REDCOMP" : "NOREDCOMP"; return true;
        case '2': value = rs.flags.redirect_link ? "REDLINK" : "NOREDLINK"; return true;
        case 'C': value = rs.flags.force_compile ? "ALLCOMP" : "NOALLCOMP"; return true;
        case 'K': value = rs.flags.link_objects ? "LINK" : "NOLINK"; return true;
        case 'L': value = rs.flags.line_numbers ? "DEBUG" : "NODEBUG"; return true;
        case 'S': value = rs.flags.syntax_only ? "SYNTAX" : "NOSYNTAX"; return true;
      }
      return false;
  }
  return false;
}

// C, D, E, K, P, V, Y, Z: a kind letter and a second letter; DL and DO take
// an optional backslash.
void evaluate_two_letter_macro(RunState& rs, int kind) {
  rs.macro.value.clear();
  ++rs.macro.cursor;
  int letter = macro_char_upper(rs.macro);
  std::string value;
  if (letter < 0 || !two_letter_value(rs, kind, letter, value)) {
    report_macro_error(rs, UNKNOWN_MACRO_CHARACTER);
    return;
  }
  ++rs.macro.cursor;
  append_macro_value(rs.macro, value);
  if (kind == 'D' && macro_char(rs.macro) == '\\') {
    ++rs.macro.cursor;
    if (!rs.macro.value.empty()) append_macro_value(rs.macro, "\\");
  }
  if (kind == 'D') rs.macro.value = path_for_line(rs, rs.macro.value);
}

// Evaluates the macro at macro.cursor into macro.value.
void evaluate_macro(RunState& rs) {
  int c = macro_char_upper(rs.macro);
  if (c == '$') {
    // Filled in rather than copied from a literal: GCC 12 takes that copy,
    // inlined here, for an overlapping one and warns on every build.
    rs.macro.value.assign(1, '$');
    return;
  }
  switch (c) {
    case '%': evaluate_env_macro(rs); break;
    case '*': evaluate_star_macro(rs); break;
    case '<':
    case '>': evaluate_redirect_macro(rs); break;
    case '=': evaluate_identifier_macro(rs); break;
    case 'F': evaluate_file_macro(rs); break;
    case 'X': evaluate_output_macro(rs); break;
    case 'C':
    case 'D':
    case 'E':
    case 'K':
    case 'P':
    case 'V':
    case 'Y':
    case 'Z': evaluate_two_letter_macro(rs, c); break;
    default: report_macro_error(rs, "Macro error.  Unknown macro."); break;
  }
  if (macro_char(rs.macro) != '$') report_macro_error(rs, "Macro error.  No terminating $");
}

// Appends a macro's value, cut so that the line holds at most 254 characters.
void append_to_output(RunState& rs, std::string_view value) {
  std::size_t room = EXPANDED_LINE_MAX - rs.macro.expanded_line.size();
  rs.macro.expanded_line.append(value.substr(0, room));
}

// Copies macro.text from macro.cursor into expanded_line, evaluating macros,
// until the text ends, the line is full, or a macro stops the expansion.
void run_expansion(RunState& rs) {
  const bool top_level = !rs.macro.in_identifier_value;
  for (;;) {
    // The plain text up to the next macro, copied as a run, as far as the output has room.
    std::size_t stop = std::min(rs.macro.text.find('$', rs.macro.cursor), rs.macro.text.size());
    std::size_t have = rs.macro.expanded_line.size();
    std::size_t room = have < EXPANDED_LINE_MAX ? EXPANDED_LINE_MAX - have : 0;
    std::size_t plain = stop - std::min(rs.macro.cursor, stop);
    std::size_t n = std::min(plain, room);
    rs.macro.expanded_line.append(rs.macro.text, rs.macro.cursor, n);
    rs.macro.cursor += n;
    if (n < plain) return;
    if (output_full(rs)) return;
    if (rs.macro.cursor >= rs.macro.text.size()) return;
    if (rs.macro.cursor + 1 == rs.macro.text.size()) {
      report_macro_error(rs, "Incomplete macro");
      return;
    }
    ++rs.macro.cursor;
    if (top_level) {
      rs.macro.failed = false;
      rs.macro.stop_expansion = false;
      rs.macro.value.clear();
    }
    evaluate_macro(rs);
    if (!rs.macro.failed) {
      append_to_output(rs, rs.macro.value);
      if (output_full(rs)) return;
    }
    if (rs.macro.cursor < rs.macro.text.size()) ++rs.macro.cursor;
    if (rs.macro.stop_expansion) return;
  }
}

}  // namespace

void expand_macros(RunState& rs, std::string_view text) {
  if (!rs.macro.in_identifier_value) rs.macro.expanded_line.clear();
  rs.macro.text.assign(text);
  rs.macro.cursor = 0;
  run_expansion(rs);
}

void report_macro_error(RunState& rs, std::string_view text) {
  report_error(rs, text);
  rs.macro.failed = true;
  rs.macro.stop_expansion = true;
}

}  // namespace trelk
