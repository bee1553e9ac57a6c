// The run sequence: the program's one top-level procedure.
#pragma once

// Banner, log creation, first wait, both passes, log close, final wait.
// Returns the exit status: 0, or kFailureStatus (217) after a failure (the failure report is
// then on standard output).
int RunProgram();
