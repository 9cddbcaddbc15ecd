#include "trelk/steps/CompileStep.h"

#include <string>

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"
#include "trelk/core/LineReader.h"
#include "trelk/core/ObjectDirectory.h"
#include "trelk/core/QuotedPath.h"
#include "trelk/core/SpacerLine.h"
#include "trelk/steps/ErrorMarker.h"

namespace trelk {

namespace {

// Appends text to the batch file, when there is one.
void write_batch(RunState& rs, std::string_view text) {
  if (rs.run.batch_stream) rs.run.batch_stream->write(text);
}

// The built-in step: banner, the Clipper line, and the lines that raise the
// error marker and move or delete the object file.
void clipper_step(RunState& rs) {
  const std::string& object_dir = current_object_dir(rs);
  const bool group = rs.clp.in_sequence;
  const bool syntax = rs.flags.syntax_only;
  const std::string& name = rs.step.name;
  std::string text = step_banner(rs, syntax);

  if (group)
    text += "Clipper @" + name + " ";
  else
    text += "Clipper " + quote_if_blank(rs.step.dir + name) + " -m ";
  if (syntax) text += "-s ";
  if (!rs.flags.line_numbers) text += "-l ";
  if (rs.flags.assume_memvars) text += "-v ";
  if (rs.flags.quiet && rs.planner.clipper_accepts_q) text += "-q ";
  const bool places_object = rs.planner.clipper_accepts_o && !object_dir.empty();
  if (places_object && !syntax) text += "-o" + quote_if_blank(object_dir) + " ";
  if (rs.control.cliptemp_seen && rs.planner.clipper_accepts_t) text += "-t" + rs.control.cliptemp_drive + " ";
  text += rs.flags.redirect_compile ? ">>.\\TRELK.OUT\n" : "\n";

  if (!syntax) {
    text += error_marker_lines(rs, "ERRORLEVEL", 1) + "\n";
    text += "If ERRORLEVEL 1 Erase " +
            quote_if_blank((places_object ? object_dir : std::string(".")) + "\\" + name + ".OBJ") + " >NUL:\n";
    // A Clipper that cannot place its object makes it here; move it over.
    if (!object_dir.empty() && !rs.planner.clipper_accepts_o) {
      rs.step.objects.push_back({rs.step.step_count, ".\\" + name + ".OBJ"});
      text += "If Exist .\\" + name + ".OBJ Copy .\\" + name + ".OBJ " + quote_if_blank(object_dir) + " >NUL:\n";
      text += "If Exist .\\" + name + ".OBJ Erase .\\" + name + ".OBJ >NUL:\n";
    }
  }
  write_batch(rs, text);
}

// Probes the block in front of input_stream for DOS lines. True when it holds
// some; the stream then stands in front of the first one again.
bool block_has_dos_lines(RunState& rs, bool& failed) {
  long mark = take_position(rs);
  int mark_line = rs.diag.line_number;
  if (mark < 0) {
    failed = true;
    return false;
  }
  for (;;) {
    if (next_command_line(rs)) return false;
    if (rs.line.command_word == "DOS") {
      // Should the stream not go back, the block step reads on from here.
      if (set_position(rs, mark)) rs.diag.line_number = mark_line;
      return true;
    }
    if (rs.line.command_word == "}") return false;
    report_error(rs, compose("Invalid command.  Expecting %s or %s.", {"DOS", "}"}));
    mark = take_position(rs);
    mark_line = rs.diag.line_number;
    if (mark < 0) {
      failed = true;
      return false;
    }
  }
}

}  // namespace

std::string step_banner(const RunState& rs, bool checking_syntax) {
  std::string line = checking_syntax ? "Echo --- Checking syntax of: " : "Echo --- Compiling: ";
  line += rs.step.dir + rs.step.name;
  line += rs.clp.in_sequence ? ".CLP (" + rs.step.clp_ext + ")" : rs.step.ext;
  if (!checking_syntax) {
    const std::string& object_dir = current_object_dir(rs);
    line += " to " + (object_dir.empty() ? std::string(".") : object_dir) + "\\" + rs.step.name + ".OBJ";
  }
  line += " ---\n";
  return line;
}

namespace {

// Writes the lines of one step.
void write_step(RunState& rs, std::string_view dir, std::string_view name, std::string_view ext) {
  write_batch(rs, SPACER_LINE);
  // Whatever the step runs, its banner names this object as what it makes.
  if (!rs.flags.syntax_only) {
    const std::string& object_dir = current_object_dir(rs);
    rs.step.objects.push_back({++rs.step.step_count, (object_dir.empty() ? std::string(".") : object_dir) +
                                                         "\\" + std::string(name) + ".OBJ"});
  }

  rs.step.dir = dir;
  rs.step.name = name;
  if (rs.clp.in_sequence) {
    rs.step.ext = ".CLP";
    rs.step.clp_ext = ext;
  } else {
    rs.step.ext = ext;
  }
  const std::string selecting = rs.clp.in_sequence ? rs.step.clp_ext : rs.step.ext;

  if (rs.line.block_form || rs.line.clp_block_form) {
    bool failed = false;
    if (block_has_dos_lines(rs, failed)) {
      dos_step(rs, nullptr);
      return;
    }
    if (failed) return;
  }
  if (const ExtRule* rule = find_extension_rule(rs, selecting)) {
    dos_step(rs, rule);
    return;
  }
  if (selecting == ".PRG") {
    clipper_step(rs);
    return;
  }
  report_error(rs, compose("No %s found for current extension: %s", {"EXT", selecting}));
}

}  // namespace

void compile_step(RunState& rs, std::string_view dir, std::string_view name, std::string_view ext) {
  // The step's lines are noted so that the interpreter can run steps side by side.
  const std::size_t first = rs.run.batch_stream ? rs.run.batch_stream->lines() : 0;
  const std::size_t objects_before = rs.step.objects.size();
  write_step(rs, dir, name, ext);
  const std::size_t end = rs.run.batch_stream ? rs.run.batch_stream->lines() : 0;
  if (end <= first) return;
  for (std::size_t i = objects_before; i < rs.step.objects.size(); ++i) rs.step.objects[i].lines = rs.step.written.size();
  rs.step.written.push_back({first, end - 1});
}

}  // namespace trelk
