#include "undo/undo_run.h"

#include <cstdint>
#include <string>

#include "platform/failure_path.h"
#include "platform/services.h"
#include "undo/log_reader.h"
#include "undo/plan.h"
#include "undo/take_back.h"
#include "undo/undo_lines.h"
#include "vocabulary/log_texts.h"
#include "vocabulary/names.h"

namespace {

// The largest run's log the undo reads: a log of about ten million files
// (some 100 bytes of log each) on a 64-bit system. The log and the plan,
// which point into it, are held whole in memory; a 32-bit program, with
// at most 2 GiB to hold them in, reads a log of an eighth of that.
constexpr std::int64_t kLargestRunLog = sizeof(void*) >= 8 ? std::int64_t{1} << 30 : std::int64_t{1} << 27;

// The run's log is read in blocks of this size.
constexpr int kReadBlock = 1 << 16;

// The run's log as the undo finds it.
enum class RunLog { kFound, kMissing, kDirectory, kLink, kHeld, kEmpty, kNotALog, kTooLarge };

// Opens the run's log for reading, held, never through a link. An open
// that fails otherwise than these outcomes ends the undo with the report.
RunLog OpenRunLog(HeadFile& file) {
  int failure = 0;
  switch (ReadOpen(file, kLogName, failure)) {
    case ReadOpenOutcome::kOpened: return RunLog::kFound;
    case ReadOpenOutcome::kMissing: return RunLog::kMissing;
    case ReadOpenOutcome::kDirectory: return RunLog::kDirectory;
    case ReadOpenOutcome::kLink: return RunLog::kLink;
    case ReadOpenOutcome::kNotAFile: return RunLog::kNotALog;
    case ReadOpenOutcome::kHeld: return RunLog::kHeld;
    case ReadOpenOutcome::kFailed: break;
  }
  Fail(failure);
}

// Appends up to `size` bytes read from `file` to `bytes`. Returns how many
// came: fewer at the end of the file.
int ReadOn(HeadFile& file, std::string& bytes, int size) {
  std::size_t have = bytes.size();
  bytes.resize(have + static_cast<std::size_t>(size));  // grows with what is read, never by the size the file claims
  int count = 0;
  int code = HeadRead(file, reinterpret_cast<unsigned char*>(bytes.data() + have), size, count);
  bytes.resize(have + static_cast<std::size_t>(count));
  Check(code);
  return count;
}

// Reads the open run's log into `bytes`: its header line first, and the
// rest only when that is the header of this version's log and the file is
// no larger than the undo reads.
RunLog ReadRunLog(HeadFile& file, std::string& bytes) {
  ReadOn(file, bytes, static_cast<int>(kLogHeader.view().size()) + 2);  // the header and its CR LF
  switch (ReadLogStart(bytes)) {
    case LogStart::kEmpty: return RunLog::kEmpty;
    case LogStart::kForeign: return RunLog::kNotALog;
    case LogStart::kUsable: break;
  }
  if (file.size > kLargestRunLog) return RunLog::kTooLarge;
  // The size the open gave is not trusted: a file that grows, or one whose
  // size the system does not tell, is read up to the same limit.
  while (ReadOn(file, bytes, kReadBlock) == kReadBlock) {
    if (static_cast<std::int64_t>(bytes.size()) > kLargestRunLog) return RunLog::kTooLarge;
  }
  return RunLog::kFound;
}

// The steps of the undo, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void UndoSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteBanner(console);

  Check(LogCreate(log, kUndoLogName));
  WriteUndoLogHeader(log);

  Check(ReadLine(input));

  UndoOutput out{console, log};
  // The run's log stays open, held, while the undo works: melotrim cannot
  // start in this folder and empty it half way.
  HeadFile run_log;
  RunLog found = OpenRunLog(run_log);
  if (found == RunLog::kFound) SettleInterruptedRename();  // under the run's log's lock
  std::string bytes;
  if (found == RunLog::kFound) {
    found = ReadRunLog(run_log, bytes);
    if (found != RunLog::kFound) bytes = std::string();  // gives back what a log too large took
  }
  switch (found) {
    case RunLog::kFound: {
      NameFold fold;
      StartNameLookups(fold.table);
      UndoPlan plan = MakePlan(bytes, IsPlainName, fold);
      TakeBack(out, plan);
      WriteTotal(out);
      break;
    }
    case RunLog::kMissing:
    case RunLog::kDirectory: WriteRunLogAnswer(out, RunLogAnswer::kMissing); break;
    case RunLog::kLink: WriteRunLogAnswer(out, RunLogAnswer::kLink); break;
    case RunLog::kHeld: WriteRunLogAnswer(out, RunLogAnswer::kHeld); break;
    case RunLog::kEmpty: WriteRunLogAnswer(out, RunLogAnswer::kEmpty); break;
    case RunLog::kNotALog: WriteRunLogAnswer(out, RunLogAnswer::kNotALog); break;
    case RunLog::kTooLarge: WriteRunLogAnswer(out, RunLogAnswer::kTooLarge); break;
  }
  if (run_log.handle != kNoHandle) HeadClose(run_log);

  Check(LogClose(log));
  Check(ReadLine(input));
}

}  // namespace

int RunUndoProgram() { return RunWithFailurePath(UndoSteps); }
