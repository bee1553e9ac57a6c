#include "undo/undo_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure_path.h"
#include "platform/log_reads.h"
#include "platform/services.h"
#include "undo/log_reader.h"
#include "undo/plan.h"
#include "undo/take_back.h"
#include "undo/undo_lines.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/log_texts.h"
#include "vocabulary/names.h"

namespace {

// Opens the run's log for reading, held, never through a link. Returns no
// answer when it is open, or the answer for a log that gives no plan. An
// open that fails otherwise ends the undo with the report.
std::optional<RunLogAnswer> OpenRunLog(OpenedFile& file) {
  IoResult failure = 0;
  switch (ReadOpen(file, kLogName, failure)) {
    case ReadOpenOutcome::kOpened: return std::nullopt;
    case ReadOpenOutcome::kMissing:
    case ReadOpenOutcome::kDirectory: return RunLogAnswer::kMissing;
    case ReadOpenOutcome::kLink: return RunLogAnswer::kLink;
    case ReadOpenOutcome::kNotAFile: return RunLogAnswer::kNotALog;
    case ReadOpenOutcome::kHeld: return RunLogAnswer::kHeld;
    case ReadOpenOutcome::kFailed: break;
  }
  Fail(failure);
}

// Reads the open run's log into `bytes`: its header line first, and the
// rest only when that is the header of this version's log and the file is
// no larger than the undo reads. Returns no answer when the whole log is
// read.
std::optional<RunLogAnswer> ReadRunLog(OpenedFile& file, std::string& bytes) {
  ReadOn(file, bytes, static_cast<int>(kLogHeader.view().size()) + 2);  // the header and its CR LF
  switch (ReadLogStart(bytes)) {
    case LogStart::kEmpty: return RunLogAnswer::kEmpty;
    case LogStart::kForeign: return RunLogAnswer::kNotALog;
    case LogStart::kUsable: break;
  }
  if (!ReadRestOfLog(file, bytes)) return RunLogAnswer::kTooLarge;
  return std::nullopt;
}

// Reads melotrim-finish's log into `bytes` and adds its renamings to the
// plan when its stamp names the run's log `run_log`. Returns what it made
// of the log, or no answer when there is none.
std::optional<FinishLogAnswer> TakeInFinish(UndoPlan& plan, std::string_view run_log, std::string& bytes) {
  OpenedFile file;
  IoResult failure = 0;
  switch (ReadOpen(file, kFinishLogName, failure)) {
    case ReadOpenOutcome::kOpened: break;
    case ReadOpenOutcome::kMissing:
    case ReadOpenOutcome::kDirectory: return std::nullopt;
    case ReadOpenOutcome::kLink:
    case ReadOpenOutcome::kNotAFile:
    case ReadOpenOutcome::kHeld:
    case ReadOpenOutcome::kFailed: return FinishLogAnswer::kUnusable;
  }
  RunLogStamp stamp;
  stamp.Add(run_log);
  std::string start = FinishLogStart(stamp);
  std::optional<FinishLogAnswer> answer;
  ReadOn(file, bytes, static_cast<int>(start.size()));
  if (bytes != start) {
    answer = FinishLogAnswer::kStale;  // read no further
  } else if (!ReadRestOfLog(file, bytes)) {
    answer = FinishLogAnswer::kUnusable;
  }
  HeadClose(file);
  if (answer) {
    bytes = std::string();
    return answer;
  }
  AddFinishSteps(plan, bytes, IsPlainName);
  return FinishLogAnswer::kTakenIn;
}

// The steps of the undo, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void UndoSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteUndoBanner(console);

  Check(LogCreate(log, kUndoLogName));
  WriteUndoLogHeader(log);

  Check(ReadLine(input));

  UndoOutput out{console, log};
  // The run's log stays open, held, while the undo works: melotrim cannot
  // start in this folder and empty it half way.
  OpenedFile run_log;
  std::optional<RunLogAnswer> answer = OpenRunLog(run_log);
  if (!answer) SettleInterruptedRename();  // under the run's log's lock
  std::string bytes;
  if (!answer) {
    answer = ReadRunLog(run_log, bytes);
    if (answer) bytes = std::string();  // gives back what a log too large took
  }
  if (answer) {
    WriteRunLogAnswer(out, *answer);
  } else {
    NameLookups lookups = StartNameLookups();
    UndoPlan plan = MakePlan(bytes, IsPlainName, lookups.fold);
    std::string finish_bytes;  // the plan's finish steps point into it
    if (std::optional<FinishLogAnswer> finish = TakeInFinish(plan, bytes, finish_bytes)) {
      WriteFinishLogAnswer(out, *finish);
    }
    TakeBack(out, plan, lookups);
    WriteTotal(out);
  }
  if (run_log.handle != kNoHandle) HeadClose(run_log);

  Check(LogClose(log));
  Check(ReadLine(input));
}

}  // namespace

int RunUndoProgram() { return RunWithFailurePath(UndoSteps); }
