#include "finish/finish_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "finish_pass/finish_lines.h"
#include "finish_pass/finish_pass.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "frame/log_reads.h"
#include "platform/services.h"
#include "runlog/log_reader.h"
#include "runlog/plan.h"
#include "runlog/run_log_take.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

namespace {

// The start of the finish's own log as an earlier start left it: whether it
// is a log of the same run's log (its header, then the stamp), and whether
// it ends with a whole line.
struct OwnLogStart {
  bool same_run = false;
  bool ends_whole = true;
};

OwnLogStart ReadOwnLogStart(const RunLogStamp& stamp) {
  OwnLogStart start;
  OpenedFile file;
  IoResult failure = 0;
  switch (ReadOpen(file, kFinishLogName, failure)) {
    case ReadOpenOutcome::kOpened: break;
    case ReadOpenOutcome::kMissing:
    case ReadOpenOutcome::kDirectory:
    case ReadOpenOutcome::kLink:
    case ReadOpenOutcome::kNotAFile: return start;  // LogCreate makes it, or refuses what is there
    // A log that cannot be read may hold the renames of an earlier start:
    // it is never emptied unread.
    case ReadOpenOutcome::kHeld: Fail(kAccessDenied);
    case ReadOpenOutcome::kFailed: Fail(failure);
  }
  // Its first two lines: only a log of the same run's log is read on, in
  // either format (an earlier version's log keeps its renames for the undo;
  // the first format's header is the shorter).
  std::string first_format = FinishLogStart(stamp, true);
  std::string expected = FinishLogStart(stamp);
  std::string first;
  std::int64_t total = ReadOn(file, first, static_cast<int>(first_format.size()));
  if (first != first_format) {
    total += ReadOn(file, first, static_cast<int>(expected.size() - first_format.size()));
    if (first != expected) {
      HeadClose(file);
      return start;  // LogCreate empties it
    }
  }
  // On to its end: its size, and whether its last line is whole.
  char before_last = first[first.size() - 2], last = first.back();
  std::string block;
  for (;;) {
    block.clear();
    int count = ReadOn(file, block, kLogReadBlock);
    if (count >= 2) before_last = block[static_cast<std::size_t>(count) - 2];
    else if (count == 1) before_last = last;
    if (count >= 1) last = block[static_cast<std::size_t>(count) - 1];
    total += count;
    if (count < kLogReadBlock || total > kLargestLog) break;
  }
  HeadClose(file);
  start.same_run = total <= kLargestLog;
  start.ends_whole = before_last == '\r' && last == '\n';
  return start;
}

// Opens the finish's own log: goes on in the log of an earlier start over
// the same run's log, so that it keeps every rename of every start for the
// undo; otherwise creates it anew. Either way a stamp line opens this
// start's lines, written out.
void OpenOwnLog(TextChannel& log, const RunLogStamp& stamp) {
  OwnLogStart start = ReadOwnLogStart(stamp);
  if (start.same_run) {
    Check(LogAppend(log, kFinishLogName));
    if (!start.ends_whole) Check(ChannelLineEnd(log));  // a line cut short by a kill stays one line
  } else {
    Check(LogCreate(log, kFinishLogName));
    WriteLine(log, kFinishLogHeader);
  }
  WriteLine(log, StampLine(stamp));
  Check(ChannelWriteOut(log));
}

// The steps of the finish, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void FinishSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteFinishBanner(console);
  Check(ReadLine(input));

  OpenedFile run_log;
  std::string bytes;
  if (std::optional<RunLogAnswer> answer = TakeRunLog(run_log, bytes)) {
    WriteRunLogAnswer(console, *answer);
  } else {
    RunLogStamp stamp;
    stamp.Add(bytes);
    OpenOwnLog(log, stamp);
    NameLookups lookups = StartNameLookups();
    UndoPlan plan = MakePlan(bytes, IsPlainName, lookups.fold);
    FinishOutput out{{console, log}};
    FinishPass(out, plan, lookups, FolderNameLimits());
    WriteFinishTotal(out);
    Check(LogClose(log));
  }
  if (run_log.handle != kNoHandle) HeadClose(run_log);

  Check(ReadLine(input));
}

}  // namespace

int RunFinishProgram() { return RunWithFailurePath(FinishSteps); }
