#include "platform/dosbox/DosJob.h"

namespace platform::batch {

std::size_t environment_block_size(const DosJob& job) {
  std::size_t size = 1;
  for (const auto& [name, value] : job.environment) size += name.size() + 1 + value.size() + 1;
  return size;
}

std::string job_file_bytes(const DosJob& job) {
  std::string out;
  out.reserve(environment_block_size(job) + 512);
  for (const auto& [name, value] : job.environment) {
    out += name;
    out += '=';
    out += value;
    out += '\0';
  }
  out += '\0';
  for (const std::string* text :
       {&job.program, &job.tail, &job.input, &job.output, &job.console, &job.screen, &job.status, &job.rescan,
        &job.current, &job.result, &job.clock}) {
    out += *text;
    out += '\0';
  }
  return out;
}

}  // namespace platform::batch
