#pragma once
// Command interpreter: what the control commands and EXT rules set up.
#include <string>
#include <string_view>
#include <vector>

namespace trelk {

struct RunState;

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

// The settings of the control commands (LINKER to OUTPUT) and the EXT rules.
struct ControlSettings {
  // Set by LINKER.
  std::string linker_command = "PLINK86 @TRELKPER.LNK";
  bool linker_names_linkfile = true;     // the text held $F$; else " @TRELKPER.LNK" is added
  bool linker_force_redirect = false;    // $>$ on the LINKER line
  bool linker_suppress_redirect = false; // $<$ on the LINKER line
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
  std::vector<ExtRule> ext_rules;
};

// The first rule for the extension (upper case, period included), or null.
const ExtRule* find_extension_rule(const RunState& rs, std::string_view extension);

}  // namespace trelk
