#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/CompileSteps.h"
#include "platform/FileStamp.h"

namespace trelk {

struct RunState;

// What became of the run's compile steps, told from what the interpreter
// reports of them (the built-in interpreter tells which step started,
// finished, raised the marker; another tells nothing): which objects the
// journal must not trust, and which half-made object an interrupt leaves.

// Every object the run's steps make, as the batch file names them: what is
// not trusted when the interpreter cannot tell one step from another.
std::vector<std::string> objects_of_every_step(const RunState& rs);
// Whether reports tell of every step of the batch file just run.
bool steps_told(const RunState& rs, const platform::StepReports& reports);
// After a run that ended normally: the objects of the steps that raised the
// marker or did not finish. marker_seen: the marker was seen, which a
// report may not show (a program that made it itself): then every object.
std::vector<std::string> objects_of_failed_steps(const RunState& rs, const platform::StepReports& reports,
                                                 bool marker_seen);
// Whether a step did not finish although nothing interrupted the run: the
// batch file ended before its steps and its link were done (a batch program
// started without CALL ends it).
bool ended_before_its_steps(const platform::StepReports& reports);
// After an interrupt: removes the object of each step it cut short that
// the step had written to (by the host's full-precision time where there is
// one), and says so; answers the objects not to trust. before: each
// object's stamp before the run, in the order of the run's objects.
std::vector<std::string> remove_objects_cut_short(RunState& rs, const platform::StepReports& reports,
                                                  const std::vector<std::optional<platform::FileStamp>>& before);

}  // namespace trelk
