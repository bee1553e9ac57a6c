// melotrim-undo's fixed texts and the lines it writes: the banner on the
// console, and every other line on both channels, the console (code page
// 866) and its own log _mid_undo_log.txt (code page 1251). Each write is
// checked; a failure ends the undo (frame/failure_path.h).
//
// Every line states what the undo found and did at the time of its step:
// the truth of each kind of line is written beside its writer below. A
// file's names are those the run's log gives it: its target T, its queued
// name Q, its original O (see runlog/plan.h).
#pragma once

#include <string>

#include "frame/checked_lines.h"
#include "platform/services.h"
#include "runlog/plan.h"
#include "runlog/run_log_take.h"

// The two channels of the undo and what it counted.
struct UndoOutput : BothChannels {
  int back = 0;     // files that went back to the names they had before the run
  int already = 0;  // files that were back already
  int left = 0;     // files that keep the names they have
  int skipped = 0;  // lines of the run's log, and refused lines of the finish's, that gave no step
};

// The banner, on the console alone, ending with the line that asks for Enter.
void WriteUndoBanner(TextChannel& console);

// The first line of the undo's own log.
void WriteUndoLogHeader(TextChannel& log);

// The one line for a run's log that gives no plan (TakeRunLog); nothing is
// renamed after it.
void WriteRunLogAnswer(UndoOutput& out, RunLogAnswer answer);

// What the undo made of melotrim-finish's log, _mid_finish_log.txt, when
// there is one: one line before the steps. No line when there is none, or
// when it is empty.
enum class FinishLogAnswer {
  kTakenIn,   // its stamp names the run's log: its renames are taken back with the run
  kStale,     // it names another run's log (melotrim ran since), or is no log of this version
  kUnusable,  // held, a link, not a file, too large: not read
};
void WriteFinishLogAnswer(UndoOutput& out, FinishLogAnswer answer);

// A line of the run's log that gives no step: "Строка N: <why>, пропущена".
// True when line N of the run's log is as `why` says; nothing is done after it.
void WriteSkippedLine(UndoOutput& out, int line, SkipReason why);

// A line of melotrim-finish's log whose names the undo may not touch (a
// path, a control byte, a name the programs keep): "Журнал
// _mid_finish_log.txt, строка N: недопустимое имя, пропущена". True when
// line N of that log names such a name in a renaming that would otherwise
// stand; the file it names is left where it is.
void WriteSkippedFinishLine(UndoOutput& out, int line);

// A step's line: the name N it starts from (T for the first step, Q for the
// second, Q also when the first step is a file's last), written and shown
// before the step does anything; then its outcome.
void WriteStepName(UndoOutput& out, const std::string& name);

enum class StepOutcome {
  // «N: переименован обратно в "D"»: the entry at N was renamed to D by
  // this step (D being Q or O), never over another entry.
  kRenamedBack,
  // «N: уже возвращён»: the file stands at the name it goes back to (O;
  // Q for a file without O), spelled exactly so, and, where the run gave
  // that name to another file, the tags there are not that file's.
  kAlreadyBack,
  // «N: не найден»: the file stands at none of its names: nothing at N or
  // the other file of the run that comes back to N (as the tags there
  // tell), nothing at Q, and at O nothing spelled exactly O or the file
  // that the run gave O (as its tags tell).
  kNotFound,
  // «N: не возвращён: имя "D" занято»: the file stays at N; D was held by
  // another entry when the step tried it (for a rename that failed: right
  // after it), or is held in another spelling where the folder ignores case.
  kTaken,
  // «N: не может быть переименован обратно в "D"!»: the file stays at N;
  // the system refused the rename while D was free, or the tags that tell
  // whether the file at N is this one could not be read.
  kFailed,
};
void WriteStepOutcome(UndoOutput& out, StepOutcome outcome, const std::string& to);

// The closing line: "Итого: возвращено N, уже на месте N, оставлено N,
// пропущено строк N." with the counts of `out`.
void WriteTotal(UndoOutput& out);
