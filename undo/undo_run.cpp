#include "undo/undo_run.h"

#include <cstdint>
#include <optional>
#include <string>

#include "frame/failure_path.h"
#include "frame/log_reads.h"
#include "platform/services.h"
#include "runlog/log_reader.h"
#include "runlog/plan.h"
#include "undo/take_back.h"
#include "undo/undo_lines.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

namespace {

// Reads melotrim-finish's log into `bytes` and adds its renamings to the
// plan when its stamp names the run's log `run_log`. Returns what it made
// of the log, or no answer when there is none or it is empty.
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
  // Either format (finish_log.h): the first one's header is the shorter.
  std::string first_format = FinishLogStart(stamp, true);
  std::string start = FinishLogStart(stamp);
  std::optional<FinishLogAnswer> answer = FinishLogAnswer::kTakenIn;
  ReadOn(file, bytes, static_cast<int>(first_format.size()));
  if (!bytes.empty() && bytes != first_format) ReadOn(file, bytes, static_cast<int>(start.size() - first_format.size()));
  if (bytes.empty()) {
    // A finish killed between making its log and its first line renamed
    // nothing: there is no finish to take back, as when there is no log.
    answer = std::nullopt;
  } else if (bytes != start && bytes != first_format) {
    answer = FinishLogAnswer::kStale;  // read no further
  } else if (!ReadRestOfLog(file, bytes)) {
    answer = FinishLogAnswer::kUnusable;
  }
  HeadClose(file);
  if (answer != FinishLogAnswer::kTakenIn) {
    bytes = std::string();
    return answer;
  }
  AddFinishSteps(plan, bytes, IsPlainName);
  return answer;
}

// The steps of the undo, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void UndoSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteUndoBanner(console);

  Check(LogCreate(log, kUndoLogName));
  WriteUndoLogHeader(log);

  Check(ReadLine(input));

  UndoOutput out{{console, log}};
  // The run's log stays open, held, while the undo works: melotrim cannot
  // start in this folder and empty it half way.
  OpenedFile run_log;
  std::string bytes;
  std::optional<RunLogAnswer> answer = TakeRunLog(run_log, bytes);
  if (answer) {
    WriteRunLogAnswer(out, *answer);
  } else {
    NameLookups lookups = StartNameLookups();
    UndoPlan plan = MakePlan(bytes, IsPlainName, lookups.fold);
    std::string finish_bytes;  // the plan's finish steps point into it
    if (std::optional<FinishLogAnswer> finish = TakeInFinish(plan, bytes, finish_bytes)) {
      WriteFinishLogAnswer(out, *finish);
    }
    for (int line : plan.finish_refused) WriteSkippedFinishLine(out, line);
    TakeBack(out, plan, lookups);
    WriteTotal(out);
  }
  if (run_log.handle != kNoHandle) HeadClose(run_log);

  Check(LogClose(log));
  Check(ReadLine(input));
}

}  // namespace

int RunUndoProgram() { return RunWithFailurePath(UndoSteps); }
