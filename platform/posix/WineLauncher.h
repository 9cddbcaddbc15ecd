#pragma once
#include <optional>

#include "platform/batch/ProgramLauncher.h"

namespace platform::batch {

// Runs a Windows program through Wine, as a host program otherwise: the
// line's redirections, the program's exit code. Without a wine on PATH it
// refuses, saying what to install, or where the one the system has lies.
class WineLauncher : public ProgramLauncher {
 public:
  // wine: the Wine found on PATH, or none; installed: where the system has
  // one that PATH does not name, or none.
  WineLauncher(std::string program_name, std::optional<std::string> wine, std::optional<std::string> installed)
      : program_name_(std::move(program_name)), wine_(std::move(wine)), installed_(std::move(installed)) {}

  std::string refusal() const override;
  // A name the host finds in its Windows spelling (a relative one stays
  // relative; a name elsewhere is put on Z:, the drive Wine gives the
  // host's root), anything else as written: a Windows program reads the
  // command line as DOS spells it.
  std::string argument(HostPaths& paths, std::string_view word) const override;
  StartedProgram start(const std::string& host_path, const std::vector<std::string>& arguments,
                       const Environment& env, const ProgramStreams& streams) const override;

 private:
  std::string program_name_;  // "NAME.EXE", as the messages show it
  std::optional<std::string> wine_;
  std::optional<std::string> installed_;
};

}  // namespace platform::batch
