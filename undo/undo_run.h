// melotrim-undo's run sequence: takes the last run of melotrim back.
#pragma once

// Banner, its log's creation, first wait, the undo, its log's close, final
// wait. Returns the exit status: 0, or kFailureStatus (217) after a failure (the failure
// report is then on standard output).
int RunUndoProgram();
