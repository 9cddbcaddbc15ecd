#include <gtest/gtest.h>

#include <string>

#include "platform/memory/MemoryPlatform.h"
#include "trelk/help/HelpScreens.h"

namespace {

// Compared exactly, so the double spaces and the closing newline count. The empty lines above the
// banner are not part of it: show_banner() prints none, and printed() adds them for a whole page.
const std::string BANNER =
    "TRELK  v4.1,  04/26/90  the TRELK developers.  A unified MAKE utility.  Help: /?ACEFMV\n";

// The pages as printed after the banner (each line ends in "\n").
const std::string USAGE = R"PAGE(-------------------------- TRELK COMMAND LINE SYNTAX --------------------------
 
      TRELK [<command_file>[.<ext>] [<procedure_name>][ /<flags>[...]]
 
  or  TRELK [/?[A|C1|C2|C3|E|F|M1|M2|V]]
 
 
      <command_file>   - the name of a file containing TRELK commands.
      .<ext>           - the extension for the command file (default is .TKL).
 
      <procedure_name> - identifies a particular set of TRELK commands
                         contained within a command file.
 
      /<flags>         - list of TRELK flags (eg. /QL-C /K /Dtest).
 
      /?A              - "About TRELK" screen
      /?C[1|2|3]       - Command summary (preprocessor,cntrl/obj/lib,source)
      /?E              - Environment variable usage
      /?F              - Flag summary
      /?M[1|2]         - Macro summary (commands/misc/files,status/clipper)
      /?V              - Features supported by this version
)PAGE";

// Rows that look empty hold one space, here and in the other pages, and the "TRELK related flags:
// " row ends in one; an editor that trims line ends would make the comparison fail. The starred
// defaults /1, /2, /K and /L go with the four flags that DefaultsOverwriteWhatCameBefore in the
// interpreter tests expects to be on, so a changed default touches both places.
const std::string FLAGS = R"PAGE(----------------------------- TRELK FLAGS SUMMARY -----------------------------
 
     TRELK [<command_file>[.<ext>] [<procedure_name>][ /<flags>[...]]
 or  FLAGS [/<flags>[...]]
 
                       * = default,  /x- turns option off
 
 TRELK related flags: 
   /1[-]           * Redirect compile output to file TRELK.OUT
   /2[-]           * Redirect link output to file TRELK.OUT
   /C[-]           - Force recompile of all source code
   /D<id>[=<val>]  - defines specified identifier with optional value
   /K[-]           * Link the object files (if no compile errors)
   /P[-]           - Only list procedure names in command file
 
 CLIPPER related flags:
   /L[-]     * Write source code line numbers into object files
   /Q[-]     - Quiet (no display of line numbers while compiling)
   /S[-]     - Syntax check only (no compile/link is done)
   /V[-]     - All identifiers refer to memory variables unless aliased
 
)PAGE";

// Raw strings keep the backslash of "DL[\]" and the quotes of other pages as they are printed,
// with no escapes to miscount. Selectors "M" and "M1" show this page, and so does "M3", whose
// digit names no macro page.
const std::string MACROS_1 = R"PAGE(========================== TRELK MACRO SUMMARY PAGE 1 =========================
 
Use: $<macro>$   Eg. $FPN$            DOS only macros    : *, F, <, >.
= macros can be nested 1 level.       LINKER only macros : F, <, >.
-------------------------------------------------------------------------------
DL[\] = LDIR directory        *[n] = IF ERRORLEVEL N a flag is set to stop link
DO[\] = current object dir           Must be the only thing on an DOS line
                              >    = force redirection of this line
EF    = FEXT extension        <    = suppress redirection of this line
EI    = IEXT extension        $    = dollar sign
 
KM    = LINKMAP argument      F[[*<sep>]|1][P][N][E][C] = filename macro
KN    = LINKER name              *<sep> = all names separated by <sep>
                                 1      = first name in CLP sequence
PF    = FPATH paths              P      = path (and backslash if present)
PI    = IPATH paths              N      = name (no extension)
PL    = LPATH paths              E      = ext (if referencing a CLP, .CLP)
PO    = OPATH paths              C      = ext (if a CLP, user supplied ext)
                                E|C     = if 1 used, ext of 1st file in CLP
VT    = CLIPTEMP drive        X[P][N][E] = the output (eXecutable) filename
                              F[P][N][E] = the linkfile filename (LINKER only)
)PAGE";

// Reached by "m2". The three rows under the title repeat those of page 1 word for word, so a
// change to that shared head has to be made in both constants.
const std::string MACROS_2 = R"PAGE(========================== TRELK MACRO SUMMARY PAGE 2 =========================
 
Use: $<macro>$   Eg. $FPN$            DOS only macros    : *, F, <, >.
= macros can be nested 1 level.       LINKER only macros : F, <, >.
-------------------------------------------------------------------------------
Status macros:                        Clipper switches:
 
   Z1 = [NO]REDCOMP  (/1 flag)           CL = [ -l]       (line numbers)
   Z2 = [NO]REDLINK  (/2 flag)           CO = [ -o<dir>]  (object directory)
   ZC = [NO]ALLCOMP  (/C flag)           CQ = [ -q]       (quiet)
   ZK = [NO]LINK     (/K flag)           CS = [ -s]       (syntax check)
   ZL = [NO]DEBUG    (/L flag)           CT = [ -t<drv>]  (temporary drive)
   ZS = [NO]SYNTAX   (/S flag)           CV = [ -v]       (variables)
   YC = [NOT]INCLP
 
Identifier macros:                    Environment variable macros:
 
   =<name>  = value of identifier        %<name>  = value of variable
   ==N<n>   = name of identifier #n
   ==V<n>   = value of identifier #n
 
)PAGE";

// The page for "C" and "C1", and the fallback for a digit without a page of its own: "C4" shows it
// too.
const std::string COMMANDS_1 = R"PAGE(========================= TRELK COMMAND SUMMARY PAGE 1 ========================
 
 UPPER CASE = required keywords              |  = choice between items ("or")
 lower case = user supplied data             [] = optional item
 ...        = repeating items allowed        <> = multiple lines allowed
 
 
-------------------------==[ PREPROCESSOR COMMANDS ]==-------------------------
 
 
                           /DEFINE identifer[ value]
                           /UNDEF  identifer
 
                           /IFDEF  identifier
                           /IFNDEF identifier
                           /ELDEF  identifier
                           /ELNDEF identifier
                           /ELSE
                           /ENDIF
 
 
)PAGE";

// Selected by "c2", which also shows that the letter may be in lower case. The column layout is
// part of the comparison, so a reworded entry on the left must be padded again to keep the right
// half in place.
const std::string COMMANDS_2 = R"PAGE(========================= TRELK COMMAND SUMMARY PAGE 2 ========================
ofile = [drive:][path\]name[.OBJ]          ofile_list = ofile[,ofile[...]]
lfile = [drive:][path\]name[.LIB]          lfile_list = lfile[,lfile[...]]
dir   = [drive:]path                       dir_list   = dir[;dir[...]]
 
---------------------------==[ CONTROL COMMANDS ]==----------------------------
PROCEDURE procedure_name                   IPATH  [+][dir_list]
   <commands>                              LPATH  [+][dir_list]
RETURN                                     OPATH  [+][dir_list]
* or #    [comments]                       OBJDIR [obj_dir]
CLIPVER   [version]                        OBJALT [obj_dir][ src_dir]
FLAGS     [/flags[...]]                    LDIR   [dir]
LINKER    [linker_filename][ arguments]    FEXT   [.extension]
LINKMAP   [map_file[options]]              IEXT   [.extension]
CLIPTEMP  [drive]                          EXT    .extension
OUTPUT    [drive:][path\][name][.ext]          <DOS commands>
FPATH     [+][dir_list]                    ENDEXT
 
------------------------==[ OBJECT/LIBRARY COMMANDS ]==------------------------
OBJECT    ofile_list                       SEARCH   lfile_list
LIBRARY   lfile_list                       ALLOCATE lfile_list
)PAGE";

// Selected by "C3x": the second character picks the page and what follows it is ignored.
const std::string COMMANDS_3 = R"PAGE(========================= TRELK COMMAND SUMMARY PAGE 3 ========================
pfile          = [drive:][path\]name[.ext]      pfile_list = pfile[,pfile[...]]
xfile          = name[.ext]                     xfile_list = xfile[,xfile[...]]
<INC command>  = INC pfile_list              <DOS command> = DOS dos_command
 
--------------------------==[ SOURCE FILE COMMANDS ]==-------------------------
FILE  pfile_list           CLP xfile                    CLP xfile
{FILE pfile_list               FILE  pfile_list             FILE  pfile_list
    <INC commands>             {FILE pfile_list             {FILE pfile_list
    <DOS commands>                 <INC commands>               <INC commands>
}                              }                            }
LFILE  xfile_list              LFILE  xfile_list            LFILE  xfile_list
{LFILE xfile_list              {LFILE xfile_list            {LFILE xfile_list
   <INC commands>                  <INC commands>               <INC commands>
   <DOS commands>              }                            }
}                          ENDCLP                       {ENDCLP
                                                            <DOS commands>
                                                        }
-------------------------------------------------------------------------------
SECTION [INTO pfile][ <FILE | LFILE | {FILE | {LFILE | CLP command>]
 
)PAGE";

// The four variables named here are the ones run_in() of the examples test unsets, so that the
// host cannot influence a search. A variable added to this page would have to be unset there as
// well.
const std::string ENVIRONMENT = R"PAGE(------------------------- TRELK DOS ENVIRONMENT USAGE -------------------------
 
(from DOS):
  SET <env_variable>=<path_list>
 
    <env_variable> - is one of PRG, INCLUDE, OBJ, LIB.
    <value>        - value to assign to the environment variable
 
 
       PRG     - directories to search for source code files.
                 SET PRG=[<path>[;<path>[...]]]
 
       INCLUDE - directories to search for source code include files.
                 SET INCLUDE=[<path>[;<path>[...]]]
 
       OBJ     - directories to search for .OBJ files.
                 SET OBJ=[<path>[;<path>[...]]]
 
       LIB     - directories to search for .LIB files
                 SET LIB=[<path>[;<path>[...]]]
 
)PAGE";

// The one page with four empty lines before the banner instead of two. printed() recognises it by
// comparing addresses, so it must be given this very object: an equal copy would get two empty
// lines and the comparison would fail. The underline below the Clipper heading ends in a space
// that belongs to the text.
const std::string FEATURES = R"PAGE(------------------------------ SUPPORTED FEATURES -----------------------------
 
 
TRELK is a make utility for any language, with built in handling for Clipper.
 
 
Linkers supported:
=================
 
   LINK (or  "LINK @linkfile"  compatible linkers).
   PLINK86 (all commands).
   BLINKER (all commands).
 
 
Clipper versions supported (CLIPVER string shown):
================================================== 
 
   SUMMER87 - Clipper Summer'87 (v4.x).  Flags: /L, /Q, /S, /V.
 
 
 
)PAGE";

// Found through the first letter alone, in either case: "A" and "abc" both lead here.
const std::string ABOUT = R"PAGE(--------------------------------- ABOUT TRELK ---------------------------------
 
 Maker     : the TRELK developers.
 Contact   : the TRELK project's issue tracker.
 
 TRELK     : TRELK is a unified make utility for use with CLIPPER or any other
             compiler or assembler.  No separate link file is required!
             TRELK includes a preprocessor and powerful macro capabilities.
 
 Terms     : TRELK may be used, copied and passed on freely and without
             charge.  It comes without warranty of any kind.
 
)PAGE";

// What a page prints as a whole: its leading empty lines, the banner, the page.
std::string printed(const std::string& page) { return (&page == &FEATURES ? "\n\n\n\n" : "\n\n") + BANNER + page; }

// Pins the bare banner, without the empty lines that come before it on a help page. The page tests
// build on the same constant, so a changed banner makes them fail along with this one.
TEST(HelpScreens, BannerLine) {
  platform::MemoryPlatform os;
  trelk::show_banner(os);
  EXPECT_EQ(os.console, BANNER);
}

// Calls show_usage() directly; the selector table expects the same text from show_help() for an
// empty or unknown selector, so the two ways to the usage page cannot drift apart.
TEST(HelpScreens, UsagePage) {
  platform::MemoryPlatform os;
  trelk::show_usage(os);
  EXPECT_EQ(os.console, printed(USAGE));
}

// One row of the selector table: what the user asks for and the page that must answer.
struct SelectorCase {
  const char* selector;
  // A pointer, not a copy, so that printed() still sees the address of the original constant. With
  // a string held by value the FEATURES rows would be expected with two leading newlines instead
  // of four.
  const std::string* page;
};

// Needs no state of its own; it exists to carry the SelectorCase parameter into the test.
class HelpSelector : public ::testing::TestWithParam<SelectorCase> {};

// Runs once for each row of the table below, with a new platform each time, so no output carries
// over from one selector to the next.
TEST_P(HelpSelector, PrintsThePageWholeAndTouchesNoFile) {
  platform::MemoryPlatform os;
  trelk::show_help(os, GetParam().selector);
  EXPECT_EQ(os.console, printed(*GetParam().page));
  // Asking for help must leave no trace: no file is created and no file stamp is looked up, so it
  // works the same in any directory.
  EXPECT_TRUE(os.files.empty());
  EXPECT_TRUE(os.stamp_lookups.empty());
}

// The rows cover both cases of letters, missing digits, digits out of range and trailing
// characters. An unknown first character, such as "X", "?" or "1", falls back to the usage page,
// while a known letter keeps its own page whatever follows: "F2" is still the flag summary and
// "v9" the feature list. A new page needs a row here for its plain selector and for its odd forms.
INSTANTIATE_TEST_SUITE_P(
    HelpSelectors, HelpSelector,
    ::testing::Values(SelectorCase{"", &USAGE}, SelectorCase{"X", &USAGE}, SelectorCase{"?", &USAGE},
                      SelectorCase{"1", &USAGE}, SelectorCase{"A", &ABOUT}, SelectorCase{"abc", &ABOUT},
                      SelectorCase{"C", &COMMANDS_1}, SelectorCase{"C1", &COMMANDS_1},
                      SelectorCase{"C4", &COMMANDS_1}, SelectorCase{"c2", &COMMANDS_2},
                      SelectorCase{"C3x", &COMMANDS_3}, SelectorCase{"E", &ENVIRONMENT}, SelectorCase{"f", &FLAGS},
                      SelectorCase{"F2", &FLAGS}, SelectorCase{"M", &MACROS_1}, SelectorCase{"M1", &MACROS_1},
                      SelectorCase{"m2", &MACROS_2}, SelectorCase{"M3", &MACROS_1}, SelectorCase{"V", &FEATURES},
                      SelectorCase{"v9", &FEATURES}),
    [](const auto& info) {
      // GoogleTest wants parameter names that are unique, not empty and made of letters, digits
      // and underscores, so the selector cannot serve as the name unchanged.
      std::string name = info.param.selector;
      // "?" becomes "Q", giving "Sel_Q". A row with the selector "Q" would then clash with it, and
      // GoogleTest refuses duplicate names.
      for (char& c : name)
        if (c == '?') c = 'Q';
      // The empty selector gets a name without the prefix, so it cannot collide with a selector
      // that spells "Empty", which would become "Sel_Empty".
      return name.empty() ? std::string("Empty") : "Sel_" + name;
    });

}  // namespace
