/*
 * Checks by a table of paths which command interpreters count as NT ones on Windows and on other
 * hosts.
 */
#include "platform/InterpreterKind.h"

#include <gtest/gtest.h>

namespace {

TEST(InterpreterKind, NtMeansCmdExeElsewhereAndAllButCommandComOnWindows) {
  struct Case {
    const char* path;
    bool windows_host;
    bool nt;
  };
  // TCC.EXE counts only through the Windows flag. Elsewhere the whole file name must match, so
  // cmd.exe.sh does not.
  const Case cases[] = {
      {"C:/windows/system32/cmd.exe", true, true},
      {"C:/TOOLS/TCC.EXE", true, true},
      {"C:/DOS/COMMAND.COM", true, false},
      {"C:\\DOS\\command.com", true, false},
      {"/opt/dos/CMD.EXE", false, true},
      {"/opt/dos/cmd.exe", false, true},
      {"/opt/dos/command.com", false, false},
      {"/tmp/record_interpreter.sh", false, false},
      {"/opt/dos/cmd.exe.sh", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::is_nt_interpreter(c.path, c.windows_host), c.nt) << c.path;
}

}  // namespace
