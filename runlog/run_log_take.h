// How melotrim-undo and melotrim-finish take up the run's log: opened for
// reading and held, never through a link, so that melotrim cannot start in
// this folder and empty it while they work; under that lock, a stand-in
// rename that a kill cut is settled; then the whole log read, when it is a
// log of this version no larger than is read. Header-only: the services it
// calls are the platform's, the judging of the bytes the log reader's.
#pragma once

#include <optional>
#include <string>

#include "frame/failure_path.h"
#include "frame/log_reads.h"
#include "platform/services.h"
#include "runlog/log_reader.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

// What a run's log that gives no plan is.
enum class RunLogAnswer {
  kMissing,   // no entry of the log's name
  kDirectory, // a directory of that name
  kEmpty,     // the file holds no byte
  kNotALog,   // its first line is no header of this version's log, or it is no regular file
  kHeld,      // another running program (melotrim) holds it
  kLink,      // a symbolic link (on Windows also a junction): never read through
  kTooLarge,  // larger than is read (kLargestLog, frame/log_reads.h)
};

// Opens the run's log into `file` (which stays open, held) and reads it
// whole into `bytes`. Returns no answer when the whole log is read, or the
// answer for a log that gives no plan (`bytes` then holds nothing). An open
// or a read that fails otherwise ends the program with the report.
inline std::optional<RunLogAnswer> TakeRunLog(OpenedFile& file, std::string& bytes) {
  IoResult failure = 0;
  switch (ReadOpen(file, kLogName, failure)) {
    case ReadOpenOutcome::kOpened: break;
    case ReadOpenOutcome::kMissing: return RunLogAnswer::kMissing;
    case ReadOpenOutcome::kDirectory: return RunLogAnswer::kDirectory;
    case ReadOpenOutcome::kLink: return RunLogAnswer::kLink;
    case ReadOpenOutcome::kNotAFile: return RunLogAnswer::kNotALog;
    case ReadOpenOutcome::kHeld: return RunLogAnswer::kHeld;
    case ReadOpenOutcome::kFailed: Fail(failure);
  }
  SettleInterruptedRename();  // under the run's log's lock
  // Its header line first, and the rest only when that is the header of
  // this version's log.
  ReadOn(file, bytes, static_cast<int>(kLogHeader.view().size()) + 2);  // the header and its CR LF
  std::optional<RunLogAnswer> answer;
  switch (ReadLogStart(bytes)) {
    case LogStart::kEmpty: answer = RunLogAnswer::kEmpty; break;
    case LogStart::kForeign: answer = RunLogAnswer::kNotALog; break;
    case LogStart::kUsable:
      if (!ReadRestOfLog(file, bytes)) answer = RunLogAnswer::kTooLarge;
      break;
  }
  if (answer) bytes = std::string();  // gives back what a log too large took
  return answer;
}
