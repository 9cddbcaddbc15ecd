#pragma once
// The one run-wide record of TRELK. Every subsystem reads and sets its fields;
// the groups below follow the subsystem that owns them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"
#include "trelk/preprocessor/IdentifierTable.h"

namespace trelk {

// Limits of the command-file format.
inline constexpr std::size_t MAX_READ_LINE = 253;        // characters per read
inline constexpr std::size_t MAX_LINE = 254;             // after macro expansion
inline constexpr std::size_t MAX_TEXT = 254;             // stored paths, lists, values
inline constexpr std::size_t MAX_MESSAGE = 254;          // message_buffer
inline constexpr std::size_t MAX_IDENTIFIER_LENGTH = 31;  // identifier names
inline constexpr std::size_t MAX_VALUE_LENGTH = 254;      // identifier values
inline constexpr std::size_t MAX_EXTENSION = 4;          // period included
inline constexpr std::size_t MAX_BASE_NAME = 8;
inline constexpr std::size_t MAX_DIRECTORY = 129;
inline constexpr int MAX_COND_NESTING = 16;              // /IFDEF levels
inline constexpr std::size_t EXPANDED_LINE_MAX = MAX_LINE;  // the expander's output

// Form of the link file.
enum LinkerKind { LINKER_KIND_LINK, LINKER_KIND_PLINK86, LINKER_KIND_BLINKER };

// Which reading of a CLP sequence's members is running.
enum ClpPass { CLP_PASS_SCAN = 1, CLP_PASS_RECHECK = 2, CLP_PASS_COPY = 3 };

// "No position" for arg_end and alike.
inline constexpr std::size_t NO_POSITION = static_cast<std::size_t>(-1);

// One OBJALT command.
struct ObjAltEntry {
  std::string object_dir;  // receives the objects of sources found in source_dir
  std::string source_dir;  // second argument + "\", or empty
  bool used_in_clp = false;
};

// One EXT rule; its body is replayed from the preprocessed command file.
struct ExtRule {
  std::string extension;    // e.g. ".ASM", upper case, at most 4 characters
  long body_position = -1;  // position of the line after the EXT line
  int ext_line = 0;         // line number of the EXT line
};

// A source the batch file copies into the current directory.
struct CopiedSource {
  std::string base_name;  // at most 8 characters
  std::string extension;  // at most 4 characters, dot included
};

// A CLP file made by this run (name in the current directory).
struct ClpFile {
  std::string file_name;  // clp_name + ".CLP"
};

// A library as found: found_dir + base name + ".LIB".
struct LibraryEntry {
  std::string path;
};

// Everything one run knows; run_trelk builds it fresh for each run.
struct RunState {
  explicit RunState(platform::Platform& host) : os(host) {}

  // The DOS services.
  platform::Platform& os;

  // --- Run sequence and command line ---
  std::vector<std::string> args;  // args[0] is the program; arguments from 1
  std::string command_file_name = ".\\TRELK.TKL";
  std::string procedure_name;
  int first_flag_arg = 1;  // index in args of the first flag text
  std::unique_ptr<platform::TextReader> input_stream;
  std::unique_ptr<platform::TextWriter> batch_stream;
  std::unique_ptr<platform::TextWriter> link_stream;
  // What the clean-up must remove.
  bool batch_created = false;
  bool marker_created = false;
  bool link_created = false;
  std::string source_ext = ".PRG";  // FEXT
  std::string include_ext = ".H";   // IEXT

  // --- Diagnostics and error state ---
  bool error_flag = false;
  int line_number = 0;
  bool control_phase = false;  // until the first source, object, library, CLP or SECTION command

  // --- Flags ---
  bool redirect_compile = true;   // 1
  bool redirect_link = true;      // 2
  bool force_compile = false;     // C
  bool link_objects = true;       // K
  bool list_procedures = false;   // P
  bool line_numbers = true;       // L
  bool quiet = false;             // Q
  bool syntax_only = false;       // S
  bool assume_memvars = false;    // V
  bool delete_temporaries = true; // !Z

  // --- Link step (set by LINKER) ---
  std::string linker_command = "PLINK86 @TRELKPER.LNK";
  bool linker_names_linkfile = true;     // the text held $F$; else " @TRELKPER.LNK" is added
  bool linker_force_redirect = false;    // $>$ on the LINKER line
  bool linker_suppress_redirect = false; // $<$ on the LINKER line

  // --- Identifier table ---
  IdentifierTable identifiers;

  // --- Conditional preprocessing ---
  std::unique_ptr<platform::TextWriter> preprocessed_stream;
  bool preprocessed_created = false;
  bool cond_open = false;    // inside an /IFDEF block
  bool cond_active = true;   // the current branch's lines are kept
  bool cond_taken = false;   // a branch of the current block was already kept
  int cond_depth = 0;        // enclosing blocks saved in cond_stack
  // An enclosing block's state while a nested one is open.
  struct CondState {
    bool active = false;
    bool taken = false;
  };
  std::array<CondState, MAX_COND_NESTING> cond_stack{};

  // --- Line reader and dispatch ---
  std::string line_buffer;   // upper case; after expansion the expanded line
  std::string raw_line;      // same line, letter case as written
  std::string command_word;  // first blank-delimited word, upper case
  std::size_t arg_cursor = 0;          // the handler's position in line_buffer
  std::size_t arg_end = NO_POSITION;   // where the last cut_word stopped
  int pass = 1;                        // 1 preprocessing, 2 interpretation (macros expanded)
  bool command_seen = false;           // a command line was met; the next PROCEDURE ends the procedure
  bool procedure_found = false;        // the selected procedure is being read
  bool block_form = false;             // the line is {FILE or {LFILE
  bool clp_block_form = false;         // the line is {ENDCLP

  // --- Control commands ---
  std::string linker_name = "PLINK86";
  std::string linkmap_text;
  std::string clipver_text;
  std::string cliptemp_drive;
  std::string objdir;
  std::string ldir;
  std::string output_name;
  std::string fpath, ipath, opath, lpath;
  std::vector<ObjAltEntry> objalt_list;
  // The once-only control commands met so far.
  bool flags_seen = false, linker_seen = false, linkmap_seen = false, clipver_seen = false,
       cliptemp_seen = false, objdir_seen = false, ldir_seen = false, output_seen = false,
       fext_seen = false, iext_seen = false;

  // --- Extension rules ---
  std::vector<ExtRule> ext_rules;

  // --- Source commands ---
  bool compile_needed = false;
  int source_count = 0;  // sources planned; while the pass runs, one more than that
  std::string first_object_name;  // the response file's output name when OUTPUT gave none
  std::vector<CopiedSource> copied_source_list;
  // Include files looked up so far, by directory, base name and extension as
  // written: each is stamped once however many sources name it.
  std::unordered_map<std::string, std::optional<platform::FileStamp>> include_stamps;
  // Every stamp the planner asked DOS for, by upper-cased path: planning
  // changes none of the files it looks up, so each is asked for once.
  std::unordered_map<std::string, std::optional<platform::FileStamp>> file_stamps;

  // --- CLP sequences ---
  bool in_clp_sequence = false;
  int clp_pass = CLP_PASS_SCAN;
  std::string clp_name;
  std::string clp_ext;
  long clp_start_position = 0;  // behind the CLP line, where the rereadings start
  int clp_start_line = 0;
  bool compile_needed_before_clp = false;  // restored for the OBJALT recheck
  std::unique_ptr<platform::TextWriter> clp_work_stream;
  bool group_needs_compile = false;
  bool has_outside_member = false;  // a member lies outside the current directory: it is copied in
  int member_count = 0;
  std::vector<ClpFile> clp_file_list;
  bool sources_copied = false;  // copy lines were written: the clean-up deletes the copies

  // --- Link file ---
  bool first_link_entry = true;  // no object entry yet: a response file needs no "+" in front
  std::vector<LibraryEntry> library_list;

  // --- File locator ---
  std::string alt_object_dir;          // the OBJALT directory chosen for the current source
  bool alt_object_dir_active = false;

  // --- Clipper version and linker kind ---
  LinkerKind linker_kind = LINKER_KIND_LINK;
  // What the accepted Clipper version supports.
  bool clipper_single_module = false;
  bool clipper_accepts_o = false;
  bool clipper_accepts_q = false;
  bool clipper_accepts_t = false;

  // --- Compile step (the parts the F macro draws from) ---
  std::string step_dir;
  std::string step_name;
  std::string step_ext;
  std::string step_clp_ext;

  // --- Macro expander ---
  std::string expanded_line;  // the expander's output
  std::string macro_text;  // the text being expanded (the line, or an identifier's value)
  std::string macro_value;  // the value of the macro being evaluated
  std::size_t macro_cursor = 0;  // position in macro_text
  bool in_identifier_value = false;  // expanding an identifier's value: the one level of nesting
  bool macro_failed = false;    // the current macro reported an error; its value is dropped
  bool stop_expansion = false;  // the rest of the line stays unexpanded
  bool star_used = false;       // the line holds the * macro
  bool force_redirect = false;  // $>$ on the line
  bool suppress_redirect = false;  // $<$ on the line
  bool linkfile_named = false;  // the line holds $F$
};

}  // namespace trelk
