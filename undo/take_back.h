// The undo's executor: takes every file of the plan back, one step at a
// time, as the decision (decision.h) says, and writes one line for each
// step that ends a file's way and for each line of the run's log that gives
// no step (undo_lines.h).
#pragma once

#include "platform/services.h"
#include "runlog/plan.h"
#include "undo/undo_lines.h"

// First every target back to its queued name, in the order of the renaming
// lines: that frees every target before any original is taken again, so
// that files that swapped names, or took each other's names in a chain,
// need no free name between. Then every queued name back to its original,
// in the order of the queueing lines. Counts each file once in `out`.
// Looks at names through `lookups`, which follow every rename it makes.
void TakeBack(UndoOutput& out, const UndoPlan& plan, NameLookups& lookups);
