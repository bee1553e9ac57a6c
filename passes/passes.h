// The two passes over the working directory. Each writes one line on each
// channel for every entry it meets, and ends the run (RunFailure) when a
// channel write or a head read fails.
#pragma once

#include "platform/services.h"

// Renames every "*.mid" entry to its queued name (the name + "._mlt_").
void QueueingPass(TextChannel& console, TextChannel& log);

// Renames every queued "*._mlt_" file after the tags in its first 1024 bytes.
void RenamingPass(TextChannel& console, TextChannel& log);

// The run between its two waits, as melotrim makes it: creates the log
// (a failure ends the run at its start), settles an interrupted stand-in
// rename under the log's lock and writes the log's header.
void OpenRunLog(TextChannel& log);

// Called before each pass with its number (1: the queueing pass, 2: the
// renaming pass), for a caller that watches the passes.
using PassStart = void (*)(int pass);

// The queueing pass, the log's line that opens the second pass, the
// renaming pass and the log's close.
void RunBothPasses(TextChannel& console, TextChannel& log, PassStart starting = nullptr);
