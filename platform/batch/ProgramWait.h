#pragma once
#include "platform/batch/HostProgram.h"

namespace platform::batch {

// How a session waits for a program it started: a serial run simply waits;
// a step run beside others lets the other steps go on meanwhile.
class ProgramWait {
 public:
  virtual ~ProgramWait() = default;
  virtual ProgramResult wait(const StartedProgram& program) = 0;
};

// Waits and does nothing else.
class PlainWait : public ProgramWait {
 public:
  ProgramResult wait(const StartedProgram& program) override { return wait_host_program(program); }
};

}  // namespace platform::batch
