#pragma once
#include <cstddef>
#include <string_view>

namespace trelk {

struct RunState;

// Reads the next line (at most 253 characters) into line.buffer. True when the
// read found nothing left: the end of the file (a last line without line end
// is read as a line first).
bool read_line(RunState& rs);
// Sets line.raw, command_word and arg_cursor, upper-cases line.buffer, and in
// pass 2 expands the line's macros.
void split_line(RunState& rs);
// Reads lines until one that is neither blank nor a comment (split), counting
// every read in line_number. True when the end of the file came first.
bool next_command_line(RunState& rs);
// The first position at or after pos that does not hold a blank (0x20).
std::size_t skip_blanks(std::string_view line, std::size_t pos);
// skip_blanks on line.buffer.
std::size_t skip_blanks(const RunState& rs, std::size_t pos);
// The end of the word starting at pos in line.buffer (next blank or end);
// records arg_end (NO_POSITION when the word ran to the end of the line).
std::size_t cut_word(RunState& rs, std::size_t pos);
// Applies the procedure selection rule to a PROCEDURE line (arg_cursor past
// the word). True when this line ends the selected procedure.
bool select_procedure(RunState& rs);
// Moves arg_cursor past command_word and sets command_seen (the handler prologue).
void enter_command(RunState& rs);
// Whether the split line is blank or a comment ("*" or "#" first): never dispatched.
bool is_blank_or_comment(const RunState& rs);
// The position of input_stream, or -1 (reported as an internal error) when it
// cannot be taken.
long take_position(RunState& rs);
// Sets input_stream back to a position take_position gave; false (reported as
// an internal error) when that fails.
bool set_position(RunState& rs, long position);

}  // namespace trelk
