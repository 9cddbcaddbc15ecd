/*
 * Holds the text of the help screens as constant tables and hands out one table per request.
 * help_page_lines turns a HelpPage value into a view of the matching table; nothing here prints,
 * reads input or changes state, so calls may come in any order. The raw strings end only at the
 * sequence of parenthesis, tilde and quote, so backslashes, quotes and parentheses stand in the
 * text unescaped. Columns are made with blanks alone, so an edit in the left part of a line must
 * keep the width of what precedes the right part.
 */
#include "trelk/help/HelpPages.h"

#include <array>

namespace trelk {

namespace {

// Each entry is one printed line, without its line end; " " is a line holding one blank.

// The usage page: the command-line syntax and the page selectors.
constexpr std::array<std::string_view, 21> USAGE_PAGE = {
    R"~(-------------------------- TRELK COMMAND LINE SYNTAX --------------------------)~",
    R"~( )~",
    R"~(      TRELK [<command_file>[.<ext>] [<procedure_name>][ /<flags>[...]])~",
    R"~( )~",
    R"~(  or  TRELK [/?[A|C1|C2|C3|E|F|M1|M2|V]])~",
    R"~( )~",
    R"~( )~",
    R"~(      <command_file>   - the name of a file containing TRELK commands.)~",
    R"~(      .<ext>           - the extension for the command file (default is .TKL).)~",
    R"~( )~",
    R"~(      <procedure_name> - identifies a particular set of TRELK commands)~",
    R"~(                         contained within a command file.)~",
    R"~( )~",
    R"~(      /<flags>         - list of TRELK flags (eg. /QL-C /K /Dtest).)~",
    R"~( )~",
    R"~(      /?A              - "About TRELK" screen)~",
    R"~(      /?C[1|2|3]       - Command summary (preprocessor,cntrl/obj/lib,source))~",
    R"~(      /?E              - Environment variable usage)~",
    R"~(      /?F              - Flag summary)~",
    R"~(      /?M[1|2]         - Macro summary (commands/misc/files,status/clipper))~",
    R"~(      /?V              - Features supported by this version)~",
};

// Flags page (F).
constexpr std::array<std::string_view, 21> FLAGS_PAGE = {
    R"~(----------------------------- TRELK FLAGS SUMMARY -----------------------------)~",
    R"~( )~",
    R"~(     TRELK [<command_file>[.<ext>] [<procedure_name>][ /<flags>[...]])~",
    R"~( or  FLAGS [/<flags>[...]])~",
    R"~( )~",
    R"~(                       * = default,  /x- turns option off)~",
    R"~( )~",
    R"~( TRELK related flags: )~",
    R"~(   /1[-]           * Redirect compile output to file TRELK.OUT)~",
    R"~(   /2[-]           * Redirect link output to file TRELK.OUT)~",
    R"~(   /C[-]           - Force recompile of all source code)~",
    R"~(   /D<id>[=<val>]  - defines specified identifier with optional value)~",
    R"~(   /K[-]           * Link the object files (if no compile errors))~",
    R"~(   /P[-]           - Only list procedure names in command file)~",
    R"~( )~",
    R"~( CLIPPER related flags:)~",
    R"~(   /L[-]     * Write source code line numbers into object files)~",
    R"~(   /Q[-]     - Quiet (no display of line numbers while compiling))~",
    R"~(   /S[-]     - Syntax check only (no compile/link is done))~",
    R"~(   /V[-]     - All identifiers refer to memory variables unless aliased)~",
    R"~( )~",
};

// Macro summary page 1 (M, M1).
constexpr std::array<std::string_view, 21> MACROS_PAGE_1 = {
    R"~(========================== TRELK MACRO SUMMARY PAGE 1 =========================)~",
    R"~( )~",
    R"~(Use: $<macro>$   Eg. $FPN$            DOS only macros    : *, F, <, >.)~",
    R"~(= macros can be nested 1 level.       LINKER only macros : F, <, >.)~",
    R"~(-------------------------------------------------------------------------------)~",
    R"~(DL[\] = LDIR directory        *[n] = IF ERRORLEVEL N a flag is set to stop link)~",
    R"~(DO[\] = current object dir           Must be the only thing on an DOS line)~",
    R"~(                              >    = force redirection of this line)~",
    R"~(EF    = FEXT extension        <    = suppress redirection of this line)~",
    R"~(EI    = IEXT extension        $    = dollar sign)~",
    R"~( )~",
    R"~(KM    = LINKMAP argument      F[[*<sep>]|1][P][N][E][C] = filename macro)~",
    R"~(KN    = LINKER name              *<sep> = all names separated by <sep>)~",
    R"~(                                 1      = first name in CLP sequence)~",
    R"~(PF    = FPATH paths              P      = path (and backslash if present))~",
    R"~(PI    = IPATH paths              N      = name (no extension))~",
    R"~(PL    = LPATH paths              E      = ext (if referencing a CLP, .CLP))~",
    R"~(PO    = OPATH paths              C      = ext (if a CLP, user supplied ext))~",
    R"~(                                E|C     = if 1 used, ext of 1st file in CLP)~",
    R"~(VT    = CLIPTEMP drive        X[P][N][E] = the output (eXecutable) filename)~",
    R"~(                              F[P][N][E] = the linkfile filename (LINKER only))~",
};

// Macro summary page 2 (M2).
constexpr std::array<std::string_view, 21> MACROS_PAGE_2 = {
    R"~(========================== TRELK MACRO SUMMARY PAGE 2 =========================)~",
    R"~( )~",
    R"~(Use: $<macro>$   Eg. $FPN$            DOS only macros    : *, F, <, >.)~",
    R"~(= macros can be nested 1 level.       LINKER only macros : F, <, >.)~",
    R"~(-------------------------------------------------------------------------------)~",
    R"~(Status macros:                        Clipper switches:)~",
    R"~( )~",
    R"~(   Z1 = [NO]REDCOMP  (/1 flag)           CL = [ -l]       (line numbers))~",
    R"~(   Z2 = [NO]REDLINK  (/2 flag)           CO = [ -o<dir>]  (object directory))~",
    R"~(   ZC = [NO]ALLCOMP  (/C flag)           CQ = [ -q]       (quiet))~",
    R"~(   ZK = [NO]LINK     (/K flag)           CS = [ -s]       (syntax check))~",
    R"~(   ZL = [NO]DEBUG    (/L flag)           CT = [ -t<drv>]  (temporary drive))~",
    R"~(   ZS = [NO]SYNTAX   (/S flag)           CV = [ -v]       (variables))~",
    R"~(   YC = [NOT]INCLP)~",
    R"~( )~",
    R"~(Identifier macros:                    Environment variable macros:)~",
    R"~( )~",
    R"~(   =<name>  = value of identifier        %<name>  = value of variable)~",
    R"~(   ==N<n>   = name of identifier #n)~",
    R"~(   ==V<n>   = value of identifier #n)~",
    R"~( )~",
};

// Command summary page 1 (C, C1): the preprocessor commands.
constexpr std::array<std::string_view, 21> COMMANDS_PAGE_1 = {
    R"~(========================= TRELK COMMAND SUMMARY PAGE 1 ========================)~",
    R"~( )~",
    R"~( UPPER CASE = required keywords              |  = choice between items ("or"))~",
    R"~( lower case = user supplied data             [] = optional item)~",
    R"~( ...        = repeating items allowed        <> = multiple lines allowed)~",
    R"~( )~",
    R"~( )~",
    R"~(-------------------------==[ PREPROCESSOR COMMANDS ]==-------------------------)~",
    R"~( )~",
    R"~( )~",
    R"~(                           /DEFINE identifer[ value])~",
    R"~(                           /UNDEF  identifer)~",
    R"~( )~",
    R"~(                           /IFDEF  identifier)~",
    R"~(                           /IFNDEF identifier)~",
    R"~(                           /ELDEF  identifier)~",
    R"~(                           /ELNDEF identifier)~",
    R"~(                           /ELSE)~",
    R"~(                           /ENDIF)~",
    R"~( )~",
    R"~( )~",
};

// Command summary page 2 (C2): control, object and library commands.
constexpr std::array<std::string_view, 21> COMMANDS_PAGE_2 = {
    R"~(========================= TRELK COMMAND SUMMARY PAGE 2 ========================)~",
    R"~(ofile = [drive:][path\]name[.OBJ]          ofile_list = ofile[,ofile[...]])~",
    R"~(lfile = [drive:][path\]name[.LIB]          lfile_list = lfile[,lfile[...]])~",
    R"~(dir   = [drive:]path                       dir_list   = dir[;dir[...]])~",
    R"~( )~",
    R"~(---------------------------==[ CONTROL COMMANDS ]==----------------------------)~",
    R"~(PROCEDURE procedure_name                   IPATH  [+][dir_list])~",
    R"~(   <commands>                              LPATH  [+][dir_list])~",
    R"~(RETURN                                     OPATH  [+][dir_list])~",
    R"~(* or #    [comments]                       OBJDIR [obj_dir])~",
    R"~(CLIPVER   [version]                        OBJALT [obj_dir][ src_dir])~",
    R"~(FLAGS     [/flags[...]]                    LDIR   [dir])~",
    R"~(LINKER    [linker_filename][ arguments]    FEXT   [.extension])~",
    R"~(LINKMAP   [map_file[options]]              IEXT   [.extension])~",
    R"~(CLIPTEMP  [drive]                          EXT    .extension)~",
    R"~(OUTPUT    [drive:][path\][name][.ext]          <DOS commands>)~",
    R"~(FPATH     [+][dir_list]                    ENDEXT)~",
    R"~( )~",
    R"~(------------------------==[ OBJECT/LIBRARY COMMANDS ]==------------------------)~",
    R"~(OBJECT    ofile_list                       SEARCH   lfile_list)~",
    R"~(LIBRARY   lfile_list                       ALLOCATE lfile_list)~",
};

// Command summary page 3 (C3): source file commands.
constexpr std::array<std::string_view, 21> COMMANDS_PAGE_3 = {
    R"~(========================= TRELK COMMAND SUMMARY PAGE 3 ========================)~",
    R"~(pfile          = [drive:][path\]name[.ext]      pfile_list = pfile[,pfile[...]])~",
    R"~(xfile          = name[.ext]                     xfile_list = xfile[,xfile[...]])~",
    R"~(<INC command>  = INC pfile_list              <DOS command> = DOS dos_command)~",
    R"~( )~",
    R"~(--------------------------==[ SOURCE FILE COMMANDS ]==-------------------------)~",
    R"~(FILE  pfile_list           CLP xfile                    CLP xfile)~",
    R"~({FILE pfile_list               FILE  pfile_list             FILE  pfile_list)~",
    R"~(    <INC commands>             {FILE pfile_list             {FILE pfile_list)~",
    R"~(    <DOS commands>                 <INC commands>               <INC commands>)~",
    R"~(}                              }                            })~",
    R"~(LFILE  xfile_list              LFILE  xfile_list            LFILE  xfile_list)~",
    R"~({LFILE xfile_list              {LFILE xfile_list            {LFILE xfile_list)~",
    R"~(   <INC commands>                  <INC commands>               <INC commands>)~",
    R"~(   <DOS commands>              }                            })~",
    R"~(}                          ENDCLP                       {ENDCLP)~",
    R"~(                                                            <DOS commands>)~",
    R"~(                                                        })~",
    R"~(-------------------------------------------------------------------------------)~",
    R"~(SECTION [INTO pfile][ <FILE | LFILE | {FILE | {LFILE | CLP command>])~",
    R"~( )~",
};

// Environment page (E).
constexpr std::array<std::string_view, 21> ENVIRONMENT_PAGE = {
    R"~(------------------------- TRELK DOS ENVIRONMENT USAGE -------------------------)~",
    R"~( )~",
    R"~((from DOS):)~",
    R"~(  SET <env_variable>=<path_list>)~",
    R"~( )~",
    R"~(    <env_variable> - is one of PRG, INCLUDE, OBJ, LIB.)~",
    R"~(    <value>        - value to assign to the environment variable)~",
    R"~( )~",
    R"~( )~",
    R"~(       PRG     - directories to search for source code files.)~",
    R"~(                 SET PRG=[<path>[;<path>[...]]])~",
    R"~( )~",
    R"~(       INCLUDE - directories to search for source code include files.)~",
    R"~(                 SET INCLUDE=[<path>[;<path>[...]]])~",
    R"~( )~",
    R"~(       OBJ     - directories to search for .OBJ files.)~",
    R"~(                 SET OBJ=[<path>[;<path>[...]]])~",
    R"~( )~",
    R"~(       LIB     - directories to search for .LIB files)~",
    R"~(                 SET LIB=[<path>[;<path>[...]]])~",
    R"~( )~",
};

// Features page (V).
constexpr std::array<std::string_view, 21> FEATURES_PAGE = {
    R"~(------------------------------ SUPPORTED FEATURES -----------------------------)~",
    R"~( )~",
    R"~( )~",
    R"~(TRELK is a make utility for any language, with built in handling for Clipper.)~",
    R"~( )~",
    R"~( )~",
    R"~(Linkers supported:)~",
    R"~(=================)~",
    R"~( )~",
    R"~(   LINK (or  "LINK @linkfile"  compatible linkers).)~",
    R"~(   PLINK86 (all commands).)~",
    R"~(   BLINKER (all commands).)~",
    R"~( )~",
    R"~( )~",
    R"~(Clipper versions supported (CLIPVER string shown):)~",
    R"~(================================================== )~",
    R"~( )~",
    R"~(   SUMMER87 - Clipper Summer'87 (v4.x).  Flags: /L, /Q, /S, /V.)~",
    R"~( )~",
    R"~( )~",
    R"~( )~",
};

// About page (A).
constexpr std::array<std::string_view, 12> ABOUT_PAGE = {
    R"~(--------------------------------- ABOUT TRELK ---------------------------------)~",
    R"~( )~",
    R"~( Maker     : the TRELK developers.)~",
    R"~( Contact   : the TRELK project's issue tracker.)~",
    R"~( )~",
    R"~( TRELK     : TRELK is a unified make utility for use with CLIPPER or any other)~",
    R"~(             compiler or assembler.  No separate link file is required!)~",
    R"~(             TRELK includes a preprocessor and powerful macro capabilities.)~",
    R"~( )~",
    R"~( Terms     : TRELK may be used, copied and passed on freely and without)~",
    R"~(             charge.  It comes without warranty of any kind.)~",
    R"~( )~",
};

}  // namespace

// The view points straight into the tables, which have static storage, as do the literals they
// refer to. A caller can therefore keep it for as long as the program runs and has nothing to
// free. The span carries its own length, which lets tables of different sizes share one return
// type: most have 21 entries, the about page 12. Each array states its size, so an added line
// needs a larger number or the build fails, while a removed line with the old number leaves an
// empty entry at the end.
std::span<const std::string_view> help_page_lines(HelpPage page) {
  // The switch has no default label, so compilers that check switches over enumerations can warn
  // when a HelpPage value has no case. A new page needs its table, its enumerator and a case here;
  // adding a default would silence that warning and hide the gap.
  switch (page) {
    // The second syntax line of this page lists nine selectors, A to V, which together with the
    // page itself make up the ten cases here. serve_help passes on what follows "/?", so "/?M2"
    // reaches show_help as "M2" and a bare "/?" as an empty text. A new selector belongs both in
    // that syntax line and in the list at the bottom.
    case HelpPage::usage: return USAGE_PAGE;
    // The asterisks at /1, /2 and /K tell the user that these are on without being asked for, in
    // line with redirect_compile, redirect_link and link_objects, which start as true in RunState.
    // A changed default there needs a changed line here, as nothing ties the two together.
    case HelpPage::flags: return FLAGS_PAGE;
    // The example $FPN$ reads as F with the parts P and N: by the table, a source C:\SRC\MAIN.PRG
    // would give C:\SRC\MAIN, without the extension. The "Use:" line, the nesting line and the
    // rule under them are repeated word for word on the second macro page, so a change to them has
    // to be made in both tables.
    case HelpPage::macros_1: return MACROS_PAGE_1;
    // Brackets here mark text that may be absent from the result, not something the user types.
    // ZK, for instance, is described as giving LINK or NOLINK, and CQ as giving " -q" or nothing.
    // The blank inside the brackets of the switch macros is part of their text, which is why
    // several of them can follow each other without a separator.
    case HelpPage::macros_2: return MACROS_PAGE_2;
    // This page alone carries the legend for the notation: upper case, "|", "[]", "..." and "<>".
    // The two other command pages use the same signs without explaining them, so the legend has to
    // cover whatever they use. Angle brackets mean multiple lines here, while on the usage page
    // they enclose a value the user supplies.
    case HelpPage::commands_1: return COMMANDS_PAGE_1;
    // The control commands stand in two columns that share their strings, so one entry often holds
    // two unrelated commands. The EXT block runs down the right column over three entries, from
    // EXT through its DOS commands to ENDEXT, beside CLIPTEMP, OUTPUT and FPATH. Inserting a line
    // on the left alone would split it. The list forms at the top serve the commands below:
    // ofile_list, for example, covers A,B,C.
    case HelpPage::commands_2: return COMMANDS_PAGE_2;
    // Three layouts stand side by side, and each closing brace belongs to the block above it in
    // its own column. On the left, INC and DOS commands both go inside a {FILE or {LFILE block.
    // Within a CLP sequence those blocks show INC commands only; DOS commands come at the end, in
    // the {ENDCLP block of the right column, and the middle column shows the plain ENDCLP without
    // them.
    case HelpPage::commands_3: return COMMANDS_PAGE_3;
    // Each of the four variables has a description followed by its SET line, where the nested
    // brackets make the whole list optional and separate directories with semicolons. SET
    // OBJ=C:\A;C:\B thus names two directories, and SET OBJ= with nothing after it also fits the
    // syntax.
    case HelpPage::environment: return ENVIRONMENT_PAGE;
    // The three linkers named here correspond to the three values of LinkerKind, and the flags
    // after SUMMER87 are the same four that the flags page puts under its CLIPPER heading. Support
    // added for a linker or a Clipper version shows up here only when the text is edited too.
    case HelpPage::features: return FEATURES_PAGE;
    // At 12 entries this is the shortest table, so a loop that counted to 21 instead of using the
    // span's size would read past its end.
    case HelpPage::about: return ABOUT_PAGE;
  }
  // Reached only with a value that matches none of the cases, such as an integer cast to HelpPage.
  // The usage page is then the answer, so the caller still gets a valid, non-empty view; without
  // this line the function would run off its end, which is undefined behaviour.
  return USAGE_PAGE;
}

}  // namespace trelk
