#pragma once
#include <functional>

#include "platform/batch/HostProgram.h"

namespace platform::batch {

// How a session starts a program and waits for it: a serial run simply does;
// a step run beside others lets the other steps go on meanwhile.
class ProgramWait {
 public:
  virtual ~ProgramWait() = default;
  // Starts the program through start (which touches nothing the sessions
  // share) and waits for it to end.
  virtual ProgramResult run(const std::function<StartedProgram()>& start) = 0;
  // Does work that touches nothing the sessions share (it runs a program
  // and waits for it), letting the other steps go on meanwhile.
  virtual void unlocked(const std::function<void()>& work) { work(); }
};

// Starts, waits and does nothing else.
class PlainWait : public ProgramWait {
 public:
  ProgramResult run(const std::function<StartedProgram()>& start) override { return wait_host_program(start()); }
};

}  // namespace platform::batch
