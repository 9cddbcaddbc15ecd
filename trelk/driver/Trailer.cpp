/*
 * Ends the generated batch file: the run's flags become a guarded link step, an optional display
 * of TRELK.OUT and the closing error lines. write_trailer sets the order and has write_link_line
 * add the linker call. Both append to rs.run.batch_stream, which must still be open.
 */
#include "trelk/driver/Trailer.h"

#include <string>

#include "trelk/core/RunState.h"

namespace trelk {

void write_trailer(RunState& rs) {
  platform::TextWriter& out = *rs.run.batch_stream;
  const bool link_step = rs.flags.link_objects && !rs.flags.syntax_only;
  const bool report = rs.flags.syntax_only || (rs.flags.redirect_compile && rs.planner.compile_needed) ||
                      (rs.flags.redirect_link && rs.flags.link_objects);

  // A raised marker jumps over the link step to TRELKEND, so the messages are still shown.
  if (rs.planner.compile_needed && !rs.flags.syntax_only) out.write("If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n");
  if (link_step) {
    out.write(SPACER_LINE);
    out.write("Echo --- Linking the object files ---\n");
    write_link_line(rs);
  }
  out.write(":TRELKEND\n");
  out.write(SPACER_LINE);
  if (report) {
    out.write("If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n");
    out.write(SPACER_LINE);
    out.write("Echo --- Displaying compiler/linker messages ---\n");
    out.write("Type TRELK.OUT\n");
    out.write(SPACER_LINE);
    out.write("Echo ------------------------------------------------------------\n");
    out.write("Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n");
    out.write(":TRELKNOOUT\n");
  }
  if (!rs.flags.syntax_only) {
    // The message must come before the erase, since both lines test for the same marker.
    out.write("If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n");
    out.write("If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n");
  }
}

void write_link_line(RunState& rs) {
  // The LINKER text is the user's, written as it stands (a "%" stays a "%").
  std::string line = rs.control.linker_command;
  if (!rs.control.linker_names_linkfile) line += " @TRELKPER.LNK";
  // A forced redirect wins even with /2 off, while suppression only cancels the flag. ">>"
  // appends, keeping compile messages already in TRELK.OUT.
  if (rs.control.linker_force_redirect || (rs.flags.redirect_link && !rs.control.linker_suppress_redirect)) line += " >>.\\TRELK.OUT";
  line += '\n';
  rs.run.batch_stream->write(line);
}

}  // namespace trelk
