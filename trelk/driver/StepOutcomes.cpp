#include "trelk/driver/StepOutcomes.h"

#include "trelk/core/Diagnostics.h"
#include "trelk/core/RunState.h"

namespace trelk {

namespace {

// The report of the step that makes an object, or none.
const platform::StepReport* report_of(const CompileStepState::Object& object, const platform::StepReports& reports) {
  return object.lines < reports.size() ? &reports[object.lines] : nullptr;
}

}  // namespace

std::vector<std::string> objects_of_every_step(const RunState& rs) {
  std::vector<std::string> paths;
  paths.reserve(rs.step.objects.size());
  for (const auto& object : rs.step.objects) paths.push_back(object.path);
  return paths;
}

bool steps_told(const RunState& rs, const platform::StepReports& reports) {
  return !rs.step.written.empty() && reports.size() == rs.step.written.size();
}

std::vector<std::string> objects_of_failed_steps(const RunState& rs, const platform::StepReports& reports,
                                                 bool marker_seen) {
  bool any_raised = false;
  for (const platform::StepReport& report : reports) any_raised = any_raised || report.raised_marker;
  if (marker_seen && !any_raised) return objects_of_every_step(rs);
  std::vector<std::string> failed;
  for (const auto& object : rs.step.objects) {
    const platform::StepReport* report = report_of(object, reports);
    if (report && (report->raised_marker || (report->started && !report->finished))) failed.push_back(object.path);
  }
  return failed;
}

bool ended_before_its_steps(const platform::StepReports& reports) {
  for (const platform::StepReport& report : reports)
    if (!report.finished) return true;
  return false;
}

std::vector<std::string> remove_objects_cut_short(RunState& rs, const platform::StepReports& reports,
                                                  const std::vector<std::optional<platform::FileStamp>>& before) {
  std::vector<std::string> untrusted;
  for (std::size_t i = 0; i < rs.step.objects.size(); ++i) {
    const auto& object = rs.step.objects[i];
    const platform::StepReport* report = report_of(object, reports);
    if (!report || !report->started) continue;  // untouched by the run
    if (report->finished && !report->raised_marker) continue;  // whole
    untrusted.push_back(object.path);
    if (report->finished) continue;  // failed, but not cut short: the journal keeps it
    const std::optional<platform::FileStamp> was = i < before.size() ? before[i] : std::nullopt;
    if (!platform::written_since(was, rs.os.find_first(object.path))) continue;  // nothing written yet
    if (rs.os.remove(object.path))
      emit_message(rs, 0, compose("Removed %s: its compile step was interrupted.", {object.path}));
    else
      emit_message(rs, 0, compose("Unable to remove %s: its compile step was interrupted.", {object.path}));
  }
  return untrusted;
}

}  // namespace trelk
