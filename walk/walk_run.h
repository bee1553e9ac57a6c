// The two walks' run sequences: melotrim-all, which runs melotrim and
// melotrim-finish in every folder below the working directory, and
// melotrim-all-undo, which runs melotrim-undo in each folder the last
// walk's log lists, last first.
#pragma once

// Banner, the look at every folder, first wait, each folder's programs
// with one progress line, the table (on the console and in the walk's log
// _mid_walk_log.txt), final wait. Returns the exit status: 0;
// kFailureStatus (217) when a folder's program ended with the failure
// report, or when the walk's own operation failed (the report is then on
// standard output).
int RunWalkProgram();

// Banner, the folders of the walk's log last first, first wait, each
// folder's melotrim-undo with one progress line, the table (console only),
// final wait. Returns the exit status as RunWalkProgram does.
int RunTakeBackProgram();
