#include "trelk/preprocessor/Preprocessor.h"

#include <string>
#include <string_view>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/Flags.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"

namespace trelk {

namespace {

constexpr std::string_view PREPROCESSED_FILE = "TRELKPER.TK$";

// Keeps the preprocessed file one line per line read.
void write_line(RunState& rs, std::string_view text) {
  if (!rs.cond.preprocessed_stream) return;
  rs.cond.preprocessed_stream->write(text);
  rs.cond.preprocessed_stream->write("\n");
}

void write_empty_line(RunState& rs) { write_line(rs, ""); }

// The identifier a conditional directive tests: its next word, at most 31
// characters; an empty one is never defined.
bool next_identifier_defined(RunState& rs) {
  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  std::size_t end = cut_word(rs, rs.line.arg_cursor);
  std::string name = rs.line.buffer.substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
  // A longer word is cut here, while define_directive refuses it: a test with 35 characters looks
  // up the first 31.
  if (name.size() > MAX_IDENTIFIER_LENGTH) name.resize(MAX_IDENTIFIER_LENGTH);
  return rs.identifiers.find(name).has_value();
}

// Whether a command word is one of the directives this pass carries out.
bool is_directive_word(std::string_view word) {
  if (word.empty() || word[0] != '/') return false;  // every directive starts so
  for (std::string_view directive : {"/DEFINE", "/UNDEF", "/IFDEF", "/IFNDEF", "/ELDEF", "/ELNDEF", "/ELSE", "/ENDIF"})
    if (word == directive) return true;
  return false;
}

// Whether the command file, read as the interpretation pass would read it,
// holds a directive line. Without the preprocessed file such a line would be
// taken as a command and both branches of a conditional would be built: a
// plan other than the one the command file says. The reading position is
// left where it was.
bool command_file_needs_preprocessing(RunState& rs) {
  if (!rs.run.input_stream) return false;
  const long start = rs.run.input_stream->tell();
  bool found = false;
  for (bool end_of_file = read_line(rs); !end_of_file && !found; end_of_file = read_line(rs)) {
    split_line(rs);
    found = is_directive_word(rs.line.command_word);
  }
  rs.line.buffer.clear();
  if (!rs.run.input_stream->seek(start)) return true;  // what is left could not be read as it stands
  return found;
}

// The directives and their handlers, recognised inside the selected procedure.
bool run_directive(RunState& rs) {
  const std::string& word = rs.line.command_word;
  if (!is_directive_word(word)) return false;
  if (word == "/DEFINE") define_directive(rs, false);
  else if (word == "/UNDEF") define_directive(rs, true);
  else if (word == "/IFDEF") begin_conditional(rs, true);
  else if (word == "/IFNDEF") begin_conditional(rs, false);
  else if (word == "/ELDEF") alternate_conditional(rs, true);
  else if (word == "/ELNDEF") alternate_conditional(rs, false);
  else if (word == "/ELSE") else_conditional(rs);
  else if (word == "/ENDIF") end_conditional(rs);
  else return false;
  return true;
}

// One line of the selected procedure; true when the procedure ends with it.
bool preprocess_procedure_line(RunState& rs) {
  if (is_blank_or_comment(rs)) {
    write_empty_line(rs);
    return false;
  }
  if (rs.line.command_word == "PROCEDURE") {
    rs.line.arg_cursor += rs.line.command_word.size();
    if (select_procedure(rs)) return true;
    write_line(rs, rs.line.raw);
    return false;
  }
  if (rs.line.command_word == "RETURN") {
    write_line(rs, rs.line.raw);
    return true;
  }
  // Directives run even while lines are excluded: a nested /IFDEF and its /ENDIF must still move
  // the depth, or the inner /ENDIF would close the outer conditional.
  if (run_directive(rs)) return false;
  if (rs.cond.active) {
    // A command line, as the interpretation pass counts it: the next
    // PROCEDURE ends the selected text here too, so that no directive of a
    // procedure the interpretation never reads is carried out.
    rs.line.command_seen = true;
    write_line(rs, rs.line.raw);
  } else {
    write_empty_line(rs);
  }
  return false;
}

}  // namespace

void preprocess_command_file(RunState& rs) {
  rs.line.pass = 1;
  rs.cond.preprocessed_stream = rs.os.create(PREPROCESSED_FILE);
  if (!rs.cond.preprocessed_stream) {
    emit_message(rs, 0, "Error opening TRELKPER.TK$");
    rs.diag.error_flag = true;
    // The command file itself stands in for the preprocessed file only where
    // the two read alike; otherwise nothing is planned and nothing is run.
    if (command_file_needs_preprocessing(rs)) {
      emit_message(rs, 0, "The command file's preprocessor lines cannot be carried out without TRELKPER.TK$: nothing was run.");
      rs.run.input_stream.reset();
    }
    return;
  }
  rs.cond.preprocessed_created = true;
  rs.cond.active = true;
  rs.diag.control_phase = true;
  rs.line.command_seen = false;
  rs.line.procedure_found = false;
  rs.diag.error_flag = false;
  rs.flags.list_procedures = false;
  rs.diag.line_number = 1;
  apply_command_line_flags(rs, false);

  if (rs.flags.list_procedures) {
    // The listing reads the command file itself; the empty file is still
    // checked, as every file the run writes is.
    const bool stored = rs.cond.preprocessed_stream->close();
    const std::string reason = rs.cond.preprocessed_stream->failure_reason();
    rs.cond.preprocessed_stream.reset();
    if (!stored) {
      emit_message(rs, 0, "Internal error: Unable to write temporary file TRELKPER.TK$");
      emit_reason(rs, reason);
      rs.diag.error_flag = true;
    }
    return;
  }
  if (rs.run.procedure_name.empty()) rs.line.procedure_found = true;

  bool end_of_file = read_line(rs);
  while (!end_of_file) {
    split_line(rs);
    if (!rs.line.procedure_found) {
      if (rs.line.command_word == "PROCEDURE") {
        rs.line.arg_cursor += rs.line.command_word.size();
        select_procedure(rs);
        write_line(rs, rs.line.raw);
      } else {
        write_empty_line(rs);
      }
    } else if (preprocess_procedure_line(rs)) {
      break;
    }
    end_of_file = read_line(rs);
    ++rs.diag.line_number;
  }

  bool stored = rs.cond.preprocessed_stream->close();
  const std::string reason = rs.cond.preprocessed_stream->failure_reason();
  rs.cond.preprocessed_stream.reset();
  rs.run.input_stream.reset();
  // A file that could not be stored whole would shift every later line.
  if (stored) rs.run.input_stream = rs.os.open_read(PREPROCESSED_FILE);
  if (!rs.run.input_stream) {
    emit_message(rs, 0, "Unable to open TRELKPER.TK$");
    emit_reason(rs, reason);
    rs.diag.error_flag = true;
  }
}

void begin_conditional(RunState& rs, bool want_defined) {
  write_empty_line(rs);
  enter_command(rs);
  bool enclosing_excluded = false;
  if (rs.cond.open) {
    // The outermost conditional uses no stack slot, so at depth d there are d + 1 open. One more
    // is refused once d + 1 reaches MAX_COND_NESTING, which also keeps the index below inside that
    // limit.
    if (rs.cond.depth + 1 >= MAX_COND_NESTING) {
      report_error(rs, compose("%sxxx commands cannot be nested more than %d levels deep.",
                               {"IF", std::to_string(MAX_COND_NESTING)}));
      return;
    }
    rs.cond.stack[rs.cond.depth] = {rs.cond.active, rs.cond.taken};
    ++rs.cond.depth;
    enclosing_excluded = !rs.cond.active;
  } else {
    rs.cond.depth = 0;
  }
  rs.cond.open = true;
  if (enclosing_excluded) {
    rs.cond.active = false;
    // Set although no branch was chosen: it keeps /ELDEF, /ELNDEF and /ELSE of this conditional
    // from switching on text inside an excluded one.
    rs.cond.taken = true;
    return;
  }
  rs.cond.active = false;
  rs.cond.taken = false;
  if (next_identifier_defined(rs) == want_defined) rs.cond.active = rs.cond.taken = true;
}

void alternate_conditional(RunState& rs, bool want_defined) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond.open) {
    report_error(rs, compose("%sxxx command found with no matching %sxxx command.", {"ELSE", "IF"}));
    return;
  }
  // A kept branch ends here, and taken bars all later ones. With A undefined and B defined, /IFDEF
  // A, /ELDEF B and /ELSE set active and taken to false/false, true/true and false/true.
  if (rs.cond.active) {
    rs.cond.active = false;
    rs.cond.taken = true;
  } else if (!rs.cond.taken && next_identifier_defined(rs) == want_defined) {
    rs.cond.active = rs.cond.taken = true;
  }
}

void else_conditional(RunState& rs) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond.open) {
    report_error(rs, compose("%s command found with no matching %sxxx command.", {"ELSE", "IF"}));
    return;
  }
  if (rs.cond.active) {
    rs.cond.active = false;
    rs.cond.taken = true;
  } else if (!rs.cond.taken) {
    rs.cond.active = rs.cond.taken = true;
  }
}

void end_conditional(RunState& rs) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond.open) {
    report_error(rs, compose("%s command found with no matching %sxxx command.", {"/ENDIF", "IF"}));
    return;
  }
  if (rs.cond.depth == 0) {
    rs.cond.active = true;
    rs.cond.taken = false;
    rs.cond.open = false;
    return;
  }
  --rs.cond.depth;
  // Both values come back: an /ELSE of the enclosing conditional still has to know whether one of
  // its branches was taken.
  rs.cond.active = rs.cond.stack[rs.cond.depth].active;
  rs.cond.taken = rs.cond.stack[rs.cond.depth].taken;
}

void define_directive(RunState& rs, bool undefine) {
  write_empty_line(rs);
  if (rs.cond.open && !rs.cond.active) return;
  enter_command(rs);
  rs.line.arg_cursor = skip_blanks(rs, rs.line.arg_cursor);
  if (rs.line.arg_cursor >= rs.line.buffer.size()) {
    report_error(rs, compose("%s identifier name missing.", {rs.line.command_word}));
    return;
  }
  std::size_t end = cut_word(rs, rs.line.arg_cursor);
  std::string name = rs.line.buffer.substr(rs.line.arg_cursor, end - rs.line.arg_cursor);
  if (name.size() > MAX_IDENTIFIER_LENGTH) {
    report_error(rs, compose("%s identifier > 31 characters.", {rs.line.command_word}));
    return;
  }
  // In a macro, a second = after $= starts the numbered forms ==N and ==V, so such a name could
  // not be reached by $=name$.
  if (name[0] == '=') {
    report_error(rs, compose("%s identifier must not start with =.", {rs.line.command_word}));
    return;
  }
  if (undefine) {
    rs.identifiers.remove(name);
    return;
  }
  std::string value;
  // The value is taken from raw at the position found in buffer, so both must keep the same
  // columns. It may contain blanks, and is cut, not refused, at MAX_VALUE_LENGTH.
  if (rs.line.arg_end != NO_POSITION) {
    std::size_t from = skip_blanks(rs, end);
    value = rs.line.raw.substr(from, MAX_VALUE_LENGTH);
  }
  add_identifier(rs, std::move(name), std::move(value));
}

}  // namespace trelk
