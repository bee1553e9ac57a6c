// The run sequence: the program's one top-level procedure.
#pragma once

#include "app/failure.h"
#include "platform/services.h"

// Banner, log creation, first wait, both passes, log close, final wait.
// Throws RunFailure when a checked operation fails; `log` may be open then.
void Run(TextChannel& console, LineInput& input, TextChannel& log);

// Writes the four-line failure report to the console channel. Unchecked: the
// report is the last thing the run says, whatever becomes of it.
void WriteFailureReport(TextChannel& console, const RunFailure& failure);

// Runs the program and returns its exit status: 0, or 217 after a failure.
int RunProgram();
