#include "platform/batch/StepProgress.h"

#include <string_view>

#include "platform/DosPath.h"

namespace platform::batch {

namespace {

// "Echo --- ..." in any letter case: the length of "Echo ", or 0.
std::size_t banner_text_start(std::string_view line) {
  constexpr std::string_view BANNER = "ECHO --- ";
  if (line.size() < BANNER.size()) return 0;
  for (std::size_t i = 0; i < BANNER.size(); ++i)
    if (dos_upper(line[i]) != BANNER[i]) return 0;
  return 5;
}

}  // namespace

void number_step_banners(std::vector<std::string>& lines, const CompileSteps& steps) {
  const std::string total = std::to_string(steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    for (std::size_t i = steps[k].first; i <= steps[k].last && i < lines.size(); ++i) {
      const std::size_t at = banner_text_start(lines[i]);
      if (at == 0) continue;
      lines[i].insert(at, "[" + std::to_string(k + 1) + "/" + total + "] ");
      break;
    }
  }
}

}  // namespace platform::batch
