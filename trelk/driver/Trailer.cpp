#include "trelk/driver/Trailer.h"

#include <string>

#include "trelk/driver/RunState.h"

namespace trelk {

void write_trailer(RunState& rs) {
  platform::TextWriter& out = *rs.batch_stream;
  const bool link_step = rs.link_objects && !rs.syntax_only;
  const bool report = rs.syntax_only || (rs.redirect_compile && rs.compile_needed) ||
                      (rs.redirect_link && rs.link_objects);

  if (rs.compile_needed && !rs.syntax_only) out.write("If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n");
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
  if (!rs.syntax_only) {
    out.write("If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n");
    out.write("If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n");
  }
}

void write_link_line(RunState& rs) {
  // The LINKER text is the user's, written as it stands (a "%" stays a "%").
  std::string line = rs.linker_command;
  if (!rs.linker_names_linkfile) line += " @TRELKPER.LNK";
  if (rs.linker_force_redirect || (rs.redirect_link && !rs.linker_suppress_redirect)) line += " >>.\\TRELK.OUT";
  line += '\n';
  rs.batch_stream->write(line);
}

}  // namespace trelk
