// melotrim-finish's run sequence: names every file that melotrim left
// queued in the working directory.
#pragma once

// Banner, first wait, the run's log held and read, its own log, the pass,
// its log's close, final wait. Returns the exit status: 0, or kFailureStatus (217) after a
// failure (the failure report is then on standard output).
int RunFinishProgram();
