// melotrim-finish's fixed texts and the lines it writes: the banner on the
// console, every other line on the console (code page 866) and in its own
// log _mid_finish_log.txt (code page 1251; the renaming lines are the
// contract with melotrim-undo, vocabulary/finish_log.h). Each write is
// checked; a failure ends the run (frame/failure_path.h).
//
// A file's line: its queued name Q and ": ", shown on the console before
// anything is done with the file, then one outcome. In the log, a rename's
// line is written whole, and written out, before the rename.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/checked_lines.h"
#include "platform/services.h"
#include "runlog/run_log_take.h"

// Why a file is left under its queued name.
enum class LeftReason {
  kNotFound,    // no file stands there (a directory, a link, gone since the listing)
  kDenied,      // read-only, or another program holds it
  kUnreadable,  // it could not be read
  kTooLong,     // no name it could get fits the length limit
  kNoName,      // no tags and no name before the queue that a file may bear
  kRefused,     // the system refused the name it was to get (`name`)
};

// What the pass decided for one file, as it decided it: the record a
// caller reads the outcome from (the preview), in the pass's order.
struct FinishOutcome {
  std::string queued;   // the file's name when the pass came to it
  std::string given;    // the name it got; empty: left (`reason`), or taken back into the queue
  std::string requeued_as;  // a file the run named, taken back into the queue under this name
  std::string refused;  // kRefused: the name the system refused
  std::string copy_of;  // it is a byte-for-byte copy of the file at this plain name
  std::string song;     // the name its tags give (empty: none the finish could give)
  LeftReason reason = LeftReason::kNotFound;
  bool from_tags = false;  // `given` comes from its tags (plain or numbered), else from its name before the queue
};

// The two channels of the finish and what it counted.
struct FinishOutput : BothChannels {
  int renamed = 0;  // files renamed
  int copies = 0;   // of them, byte-for-byte copies of the file at their plain name
  int left = 0;     // files left under their queued names
  std::vector<FinishOutcome>* outcomes = nullptr;  // when given: every file's outcome, appended
  // When given, whether the files at two names hold the same bytes, asked
  // in place of the pass's own reads of them (the preview: its picture,
  // which keeps what each comparison found).
  std::function<bool(const std::string&, const std::string&)> same_bytes = nullptr;
};

// The banner, on the console alone, ending with the line that asks for Enter.
void WriteFinishBanner(TextChannel& console);

// The run's log gives no names to go by (TakeRunLog): one line on the
// console, nothing renamed, no log of the finish's own written. A log that
// is missing, a folder of its name and one held (by melotrim or
// melotrim-undo) have lines of their own; every other (empty, not a log of this version, a link, too
// large) is unusable.
void WriteRunLogAnswer(TextChannel& console, RunLogAnswer answer);

// "Q: " on the console, closed, before anything is done with the file.
void WriteFinishName(FinishOutput& out, const std::string& queued);

// The file's outcome "оставлен: ..." on both channels (the name on the log
// line too).
void WriteLeft(FinishOutput& out, const std::string& queued, LeftReason reason, const std::string& name = {});

// The log's line for a rename about to be made, written out before it:
// «Q: переименовывается в "F"», with « - точная копия "P"» when the file is
// a byte-for-byte copy of the file at its plain name P.
void WriteRenaming(FinishOutput& out, const std::string& queued, const std::string& to, std::string_view copy_of);

// The log's line for a rename that failed: «Q: не переименован в "F"!».
void WriteNotRenamed(FinishOutput& out, const std::string& queued, const std::string& to);

// The console's outcome of a rename made: «переименован в "F"», with the
// copy's remark.
void WriteRenamed(FinishOutput& out, const std::string& to, std::string_view copy_of);

// A file taken back into the queue from the name T that the run gave it:
// "T: " on the console, then the log's line «T: возвращается в очередь как
// "Q"», written out before the rename.
void WriteRequeueing(FinishOutput& out, const std::string& target, const std::string& queued);
// The console's outcome: «возвращён в очередь как "Q"», or, when the rename
// failed (the log's line «T: не переименован в "Q"!» then written),
// «остаётся: система не принимает имя "Q"».
void WriteRequeued(FinishOutput& out, const std::string& target, const std::string& queued, bool done);

// No queued file: "Файлы не найдены!" / "Файлов в очереди нет."
void WriteNoQueuedFiles(FinishOutput& out);

// "Итого: переименовано N, из них точных копий N, оставлено N."
void WriteFinishTotal(FinishOutput& out);
