#pragma once

namespace trelk {

struct RunState;

// The preprocessing pass: selects the procedure, resolves the preprocessor
// commands and writes TRELKPER.TK$, then reopens it as input_stream.
void preprocess_command_file(RunState& rs);

// Directive handlers (arg_cursor at the command word).
void begin_conditional(RunState& rs, bool want_defined);      // /IFDEF, /IFNDEF
void alternate_conditional(RunState& rs, bool want_defined);  // /ELDEF, /ELNDEF
void else_conditional(RunState& rs);                          // /ELSE
void end_conditional(RunState& rs);                           // /ENDIF
void define_directive(RunState& rs, bool undefine);           // /DEFINE, /UNDEF

}  // namespace trelk
