// The finish's one pass: every "*._mlt_" file of the working directory gets
// a name by the numbering rule (vocabulary/numbered_names.h), or is left
// with its reason.
#pragma once

#include "finish_pass/finish_lines.h"
#include "platform/services.h"
#include "runlog/plan.h"

// `run` is the plan that the run's log gives (runlog/plan.h): the names it
// holds are never given to another file, so that the undo finds at each of
// them only the files the log names there. `lookups` finds what stands at a
// name and follows every rename; `limits` are the folder's name limits.
void FinishPass(FinishOutput& out, const UndoPlan& run, NameLookups& lookups, const NameLimits& limits);
