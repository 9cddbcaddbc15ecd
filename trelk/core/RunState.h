#pragma once
// The one run-wide record of TRELK: one part per subsystem, each a type of its
// own that says which subsystem owns it. The command handlers and the steps
// take the whole record, since a command line reads the current line and
// diagnostics besides its own subsystem's part; the owner named at each part
// is the subsystem that sets it up and keeps its rules.
#include "platform/Platform.h"
#include "trelk/core/ClpState.h"
#include "trelk/core/CompileStepState.h"
#include "trelk/core/ConditionalState.h"
#include "trelk/core/ControlSettings.h"
#include "trelk/core/CurrentLine.h"
#include "trelk/core/DiagnosticState.h"
#include "trelk/core/FlagSettings.h"
#include "trelk/core/IdentifierTable.h"
#include "trelk/core/Limits.h"
#include "trelk/core/LinkFileState.h"
#include "trelk/core/MacroState.h"
#include "trelk/core/PlannerState.h"
#include "trelk/core/RunSetup.h"

namespace trelk {

// Everything one run knows; run_trelk builds it fresh for each run.
struct RunState {
  explicit RunState(platform::Platform& host) : os(host) {}

  platform::Platform& os;          // the DOS services (not state: the run's way out)
  RunSetup run;                    // driver
  DiagnosticState diag;            // driver, diagnostics
  FlagSettings flags;              // driver, flags
  IdentifierTable identifiers;     // preprocessor, identifier table
  ConditionalState cond;           // preprocessor
  CurrentLine line;                // command interpreter, line reader
  ControlSettings control;         // command interpreter, control commands and EXT rules
  PlannerState planner;            // build planner
  ClpState clp;                    // build planner, CLP sequences
  LinkFileState link;              // build planner, link file
  CompileStepState step;           // compile steps
  MacroState macro;                // macro expander
};

}  // namespace trelk
