#pragma once
// Preprocessor: the preprocessed command file being written and the /IFDEF state.
#include <array>
#include <memory>

#include "platform/Platform.h"
#include "trelk/core/Limits.h"

namespace trelk {

// An enclosing block's state while a nested one is open.
struct CondState {
  bool active = false;
  bool taken = false;
};

// The preprocessing pass's output and where it stands in the /IFDEF blocks.
struct ConditionalState {
  std::unique_ptr<platform::TextWriter> preprocessed_stream;
  bool preprocessed_created = false;
  bool open = false;    // inside an /IFDEF block
  bool active = true;   // the current branch's lines are kept
  bool taken = false;   // a branch of the current block was already kept
  int depth = 0;        // enclosing blocks saved in stack
  std::array<CondState, MAX_COND_NESTING> stack{};
};

}  // namespace trelk
