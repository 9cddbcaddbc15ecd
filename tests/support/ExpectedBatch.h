#pragma once
// Expected texts of TRELK's batch file that many tests compare against,
// written out once here so every test reads the same lines.
#include <string>

namespace trelk_test {

// The spacer line: "Echo ", the byte 8, a line end.
inline const std::string SPACER = "Echo \b\n";

// The link line without a LINKER command, with /2 on.
inline const std::string DEFAULT_LINK_LINE = "PLINK86 @TRELKPER.LNK >>.\\TRELK.OUT";

// The trailer with /K, /1 and /2 on and /S off: the jump over the link step
// when something was compiled, the link step, the report, the errors line.
inline std::string trailer(bool compiled = true, const std::string& link_line = DEFAULT_LINK_LINE) {
  std::string t;
  if (compiled) t += "If Exist .\\TKDUMMY.TK$ Goto TRELKEND\n";
  t += SPACER + "Echo --- Linking the object files ---\n" + link_line + "\n";
  t += ":TRELKEND\n" + SPACER;
  t += "If Not Exist .\\TRELK.OUT goto TRELKNOOUT\n" + SPACER;
  t += "Echo --- Displaying compiler/linker messages ---\nType TRELK.OUT\n" + SPACER;
  t += "Echo ------------------------------------------------------------\n";
  t += "Echo Note: Redirected compiler/linker output is in file TRELK.OUT\n:TRELKNOOUT\n";
  t += "If Exist .\\TKDUMMY.TK$ Echo *********** ERRORS FOUND DURING COMPILATION *********\n";
  t += "If Exist .\\TKDUMMY.TK$ Erase .\\TKDUMMY.TK$ >NUL:\n";
  return t;
}

}  // namespace trelk_test
