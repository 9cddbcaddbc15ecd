#include "trelk/preprocessor/Preprocessor.h"

#include <string>
#include <string_view>

#include "trelk/driver/Diagnostics.h"
#include "trelk/driver/Flags.h"
#include "trelk/driver/RunState.h"
#include "trelk/interpreter/LineReader.h"

namespace trelk {

namespace {

constexpr std::string_view PREPROCESSED_FILE = "TRELKPER.TK$";

// Keeps the preprocessed file one line per line read.
void write_line(RunState& rs, std::string_view text) {
  if (!rs.preprocessed_stream) return;
  rs.preprocessed_stream->write(text);
  rs.preprocessed_stream->write("\n");
}

void write_empty_line(RunState& rs) { write_line(rs, ""); }

// The identifier a conditional directive tests: its next word, at most 31
// characters; an empty one is never defined.
bool next_identifier_defined(RunState& rs) {
  rs.arg_cursor = skip_blanks(rs, rs.arg_cursor);
  std::size_t end = cut_word(rs, rs.arg_cursor);
  std::string name = rs.line_buffer.substr(rs.arg_cursor, end - rs.arg_cursor);
  if (name.size() > MAX_IDENTIFIER_LENGTH) name.resize(MAX_IDENTIFIER_LENGTH);
  return rs.identifiers.find(name).has_value();
}

// The directives and their handlers, recognised inside the selected procedure.
bool run_directive(RunState& rs) {
  const std::string& word = rs.command_word;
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
  if (rs.command_word == "PROCEDURE") {
    rs.arg_cursor += rs.command_word.size();
    if (select_procedure(rs)) return true;
    write_line(rs, rs.raw_line);
    return false;
  }
  if (rs.command_word == "RETURN") {
    write_line(rs, rs.raw_line);
    return true;
  }
  if (run_directive(rs)) return false;
  if (rs.cond_active)
    write_line(rs, rs.raw_line);
  else
    write_empty_line(rs);
  return false;
}

}  // namespace

void preprocess_command_file(RunState& rs) {
  rs.pass = 1;
  rs.preprocessed_stream = rs.os.create(PREPROCESSED_FILE);
  if (!rs.preprocessed_stream) {
    emit_message(rs, 0, "Error opening TRELKPER.TK$");
    rs.error_flag = true;
    return;
  }
  rs.preprocessed_created = true;
  rs.cond_active = true;
  rs.control_phase = true;
  rs.command_seen = false;
  rs.procedure_found = false;
  rs.error_flag = false;
  rs.list_procedures = false;
  rs.line_number = 1;
  apply_command_line_flags(rs, false);

  if (rs.list_procedures) {
    // The listing reads the command file itself.
    rs.preprocessed_stream->close();
    rs.preprocessed_stream.reset();
    return;
  }
  if (rs.procedure_name.empty()) rs.procedure_found = true;

  bool end_of_file = read_line(rs);
  while (!end_of_file) {
    split_line(rs);
    if (!rs.procedure_found) {
      if (rs.command_word == "PROCEDURE") {
        rs.arg_cursor += rs.command_word.size();
        select_procedure(rs);
        write_line(rs, rs.raw_line);
      } else {
        write_empty_line(rs);
      }
    } else if (preprocess_procedure_line(rs)) {
      break;
    }
    end_of_file = read_line(rs);
    ++rs.line_number;
  }

  bool stored = rs.preprocessed_stream->close();
  rs.preprocessed_stream.reset();
  rs.input_stream.reset();
  // A file that could not be stored whole would shift every later line.
  if (stored) rs.input_stream = rs.os.open_read(PREPROCESSED_FILE);
  if (!rs.input_stream) {
    emit_message(rs, 0, "Unable to open TRELKPER.TK$");
    rs.error_flag = true;
  }
}

void begin_conditional(RunState& rs, bool want_defined) {
  write_empty_line(rs);
  enter_command(rs);
  bool enclosing_excluded = false;
  if (rs.cond_open) {
    if (rs.cond_depth + 1 >= MAX_COND_NESTING) {
      report_error(rs, compose("%sxxx commands cannot be nested more than %d levels deep.",
                               {"IF", std::to_string(MAX_COND_NESTING)}));
      return;
    }
    rs.cond_stack[rs.cond_depth] = {rs.cond_active, rs.cond_taken};
    ++rs.cond_depth;
    enclosing_excluded = !rs.cond_active;
  } else {
    rs.cond_depth = 0;
  }
  rs.cond_open = true;
  if (enclosing_excluded) {
    rs.cond_active = false;
    rs.cond_taken = true;
    return;
  }
  rs.cond_active = false;
  rs.cond_taken = false;
  if (next_identifier_defined(rs) == want_defined) rs.cond_active = rs.cond_taken = true;
}

void alternate_conditional(RunState& rs, bool want_defined) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond_open) {
    report_error(rs, compose("%sxxx command found with no matching %sxxx command.", {"ELSE", "IF"}));
    return;
  }
  if (rs.cond_active) {
    rs.cond_active = false;
    rs.cond_taken = true;
  } else if (!rs.cond_taken && next_identifier_defined(rs) == want_defined) {
    rs.cond_active = rs.cond_taken = true;
  }
}

void else_conditional(RunState& rs) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond_open) {
    report_error(rs, compose("%s command found with no matching %sxxx command.", {"ELSE", "IF"}));
    return;
  }
  if (rs.cond_active) {
    rs.cond_active = false;
    rs.cond_taken = true;
  } else if (!rs.cond_taken) {
    rs.cond_active = rs.cond_taken = true;
  }
}

void end_conditional(RunState& rs) {
  write_empty_line(rs);
  enter_command(rs);
  if (!rs.cond_open) {
    report_error(rs, compose("%s command found with no matching %sxxx command.", {"/ENDIF", "IF"}));
    return;
  }
  if (rs.cond_depth == 0) {
    rs.cond_active = true;
    rs.cond_taken = false;
    rs.cond_open = false;
    return;
  }
  --rs.cond_depth;
  rs.cond_active = rs.cond_stack[rs.cond_depth].active;
  rs.cond_taken = rs.cond_stack[rs.cond_depth].taken;
}

void define_directive(RunState& rs, bool undefine) {
  write_empty_line(rs);
  if (rs.cond_open && !rs.cond_active) return;
  enter_command(rs);
  rs.arg_cursor = skip_blanks(rs, rs.arg_cursor);
  if (rs.arg_cursor >= rs.line_buffer.size()) {
    report_error(rs, compose("%s identifier name missing.", {rs.command_word}));
    return;
  }
  std::size_t end = cut_word(rs, rs.arg_cursor);
  std::string name = rs.line_buffer.substr(rs.arg_cursor, end - rs.arg_cursor);
  if (name.size() > MAX_IDENTIFIER_LENGTH) {
    report_error(rs, compose("%s identifier > 31 characters.", {rs.command_word}));
    return;
  }
  if (name[0] == '=') {
    report_error(rs, compose("%s identifier must not start with =.", {rs.command_word}));
    return;
  }
  if (undefine) {
    rs.identifiers.remove(name);
    return;
  }
  std::string value;
  if (rs.arg_end != NO_POSITION) {
    std::size_t from = skip_blanks(rs, end);
    value = rs.raw_line.substr(from, MAX_VALUE_LENGTH);
  }
  add_identifier(rs, std::move(name), std::move(value));
}

}  // namespace trelk
