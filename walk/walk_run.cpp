#include "walk/walk_run.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "finish_pass/finish_texts.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "frame/log_reads.h"
#include "platform/services.h"
#include "vocabulary/names.h"
#include "walk/child_lines.h"
#include "walk/folder_look.h"
#include "walk/walk_system.h"
#include "walk/walk_texts.h"

using namespace walk_texts;

namespace {

// The exit status of a walk that went to its end: kFailureStatus when a
// folder's program ended with the failure report.
int g_walk_status = 0;

// The widest progress line: an 80-column console's line, less the column
// where the cursor waits.
constexpr std::size_t kProgressWidth = 79;

void WriteNumber(TextChannel& channel, long long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%lld", number);
  Check(ChannelWrite(channel, std::string_view(digits, static_cast<std::size_t>(n))));
}

std::string NumberText(long long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%lld", number);
  return std::string(digits, static_cast<std::size_t>(n));
}

// A folder's name and ": " on the console, in code page 866.
void WriteConsoleFolder(TextChannel& console, std::string_view shown) {
  WriteConsoleName(console, shown);
  Check(ChannelWrite(console, kSeparator));
}

template <std::size_t N>
void WriteSkipReason(TextChannel& channel, const BothPages<N>& reason, bool console) {
  Check(ChannelWrite(channel, console ? kSkipped.console.view() : kSkipped.log.view()));
  Check(ChannelWrite(channel, console ? reason.console.view() : reason.log.view()));
}

void WriteSkip(TextChannel& channel, SkipReason reason, bool console) {
  switch (reason) {
    case SkipReason::kLink: WriteSkipReason(channel, kSkippedLink, console); break;
    case SkipReason::kVolume: WriteSkipReason(channel, kSkippedVolume, console); break;
    case SkipReason::kUnreadable: WriteSkipReason(channel, kSkippedUnreadable, console); break;
    case SkipReason::kLongPath: WriteSkipReason(channel, kSkippedLongPath, console); break;
    case SkipReason::kName: WriteSkipReason(channel, kSkippedName, console); break;
  }
}

// A skipped folder's row, on both channels.
void WriteSkippedRow(BothChannels& out, const SkippedFolder& folder) {
  WriteBothName(out, folder.shown);
  WriteBoth(out, kSeparator);
  WriteSkip(out.console, folder.reason, true);
  WriteSkip(out.log, folder.reason, false);
  EndLine(out);
}

// ---- The progress line ----

// One line for the folder at hand: on a console rewritten in place as the
// files go by, on a pipe or a file written once, when the folder is done.
struct Progress {
  TextChannel& console;
  std::size_t shown = 0;  // bytes of the line now on the console

  void Show(long long k, long long n, long long files, std::string_view folder) {
    std::string line;
    line += kFolder.console.view();
    line += NumberText(k);
    line += kFolderOf.console.view();
    line += NumberText(n);
    line += kFiles.view();
    line += NumberText(files);
    line += kSeparator;
    for (char c : folder) line += static_cast<char>(kCp1251To866.table[static_cast<unsigned char>(c)]);
    if (console.device) {
      if (line.size() > kProgressWidth) line.resize(kProgressWidth);
      std::size_t length = line.size();
      if (length < shown) line.append(shown - length, ' ');  // the longer line before, blanked
      Check(ChannelWrite(console, "\r"));
      Check(ChannelWrite(console, line));
      Check(ChannelEndWrite(console));
      shown = length;
    } else {
      WriteLine(console, line);
    }
  }

  // The line stays; what follows starts on a line of its own.
  void End() {
    if (console.device && shown > 0) Check(ChannelLineEnd(console));
    shown = 0;
  }
};

// How a folder's programs ended.
enum class Outcome { kDone, kReport, kNotStarted, kBroken };

struct Row {
  const WalkFolder* folder = nullptr;
  Outcome outcome = Outcome::kDone;
  const char* program = "";  // the program that ended the folder's work, unless kDone
  FolderCounts counts;
};

Outcome OutcomeOf(const ChildEnd& end) {
  if (!end.started) return Outcome::kNotStarted;
  if (!end.exited) return Outcome::kBroken;
  if (end.status == kFailureStatus) return Outcome::kReport;
  return end.status == 0 ? Outcome::kDone : Outcome::kBroken;
}

// Runs `program` in the row's folder, reading its lines with `read`;
// returns whether the folder's work goes on.
template <typename Read>
bool RunInFolder(Row& row, const char* program, Read read) {
  ChildEnd end = RunBeside(program, *row.folder, read);
  row.outcome = OutcomeOf(end);
  row.program = program;
  return row.outcome == Outcome::kDone;
}

// The row's ending, after "NAME: ", for a folder whose work stopped.
void WriteStop(BothChannels& out, const Row& row) {
  switch (row.outcome) {
    case Outcome::kDone: break;
    case Outcome::kReport:
      if (std::string_view(row.program) == "melotrim") Write(out, kFailedRun);
      else if (std::string_view(row.program) == "melotrim-finish") Write(out, kFailedFinish);
      else Write(out, kFailedUndo);
      break;
    case Outcome::kNotStarted:
      Write(out, kNotStarted);
      WriteBoth(out, row.program);
      break;
    case Outcome::kBroken:
      Write(out, kBroken);
      WriteBoth(out, row.program);
      break;
  }
}

// Why the finish left files: " (REASON: N; REASON: N)", in its table's order.
void WriteLeftWhy(BothChannels& out, const FolderCounts& counts) {
  using namespace finish_texts;
  bool first = true;
  auto reason = [&](LeftWhy why, const auto& text) {
    long long n = counts.left_why[static_cast<int>(why)];
    if (n == 0) return;
    WriteBoth(out, first ? " (" : "; ");
    first = false;
    if (why == LeftWhy::kRefused) {
      // "система не принимает имя \"" without its ' "': the names are on the finish's lines
      Check(ChannelWrite(out.console, text.console.view().substr(0, text.console.view().size() - 2)));
      Check(ChannelWrite(out.log, text.log.view().substr(0, text.log.view().size() - 2)));
    } else {
      Write(out, text);
    }
    WriteBoth(out, kSeparator);
    WriteNumber(out, n);
  };
  reason(LeftWhy::kNotFound, kNotFound);
  reason(LeftWhy::kDenied, kDenied);
  reason(LeftWhy::kUnreadable, kUnreadable);
  reason(LeftWhy::kTooLong, kTooLong);
  reason(LeftWhy::kNoName, kNoName);
  reason(LeftWhy::kRefused, kRefused);
  if (!first) WriteBoth(out, ")");
}

void WriteRow(BothChannels& out, const Row& row) {
  WriteBothName(out, row.folder->shown);
  WriteBoth(out, kSeparator);
  if (row.outcome != Outcome::kDone) {
    WriteStop(out, row);
  } else {
    Write(out, kNamed);
    WriteNumber(out, row.counts.named);
    Write(out, kNumbered);
    WriteNumber(out, row.counts.numbered);
    Write(out, kLeft);
    WriteNumber(out, row.counts.left);
    WriteLeftWhy(out, row.counts);
  }
  EndLine(out);
}

// The folder's line in the walk's log, written out before its first
// program starts: a kill leaves the log naming every folder it touched.
void LogFolder(TextChannel& log, long long k, long long n, std::string_view shown) {
  Check(ChannelWrite(log, kFolder.log));
  WriteNumber(log, k);
  Check(ChannelWrite(log, kFolderOf.log));
  WriteNumber(log, n);
  Check(ChannelWrite(log, kSeparator));
  Check(ChannelWrite(log, shown));
  Check(ChannelLineEnd(log));
  Check(ChannelWriteOut(log));
}

// ---- melotrim-all ----

void WriteLook(TextChannel& console, const WalkFolder& folder, const FolderLook& look) {
  WriteConsoleFolder(console, folder.shown);
  Check(ChannelWrite(console, kLookFiles));
  WriteNumber(console, folder.mids);
  Check(ChannelWrite(console, kLookQueued));
  WriteNumber(console, folder.queued);
  if (look.known && look.run_ends_in_report) {
    Check(ChannelWrite(console, kLookFails));
  } else if (look.known) {
    Check(ChannelWrite(console, kLookNamed));
    WriteNumber(console, look.named_by_run);
    Check(ChannelWrite(console, kLookFinished));
    WriteNumber(console, look.named_by_finish);
    Check(ChannelWrite(console, kLookCopies));
    WriteNumber(console, look.copies);
    Check(ChannelWrite(console, kLookLeft));
    WriteNumber(console, look.left);
  }
  Check(ChannelLineEnd(console));
}

void WalkBody(TextChannel& console, LineInput& input, TextChannel& log) {
  for (std::string_view line : {kBanner1.view(), kBanner2.view(), kVersionLine.view(), kBanner4.view(),
                                kBanner5.view()}) {
    WriteLine(console, line);
  }
  Check(ChannelLineEnd(console));

  std::vector<WalkFolder> folders;
  std::vector<SkippedFolder> skipped;
  FindFolders(false, folders, skipped);

  // The look, folder by folder, each from inside the folder.
  FolderLook total;
  total.known = !folders.empty();
  long long mids = 0, queued = 0;
  for (const WalkFolder& folder : folders) {
    FolderLook look;
    if (EnterFolder(folder)) {
      look = LookAtWorkingFolder();
      LeaveFolder();
    }
    WriteLook(console, folder, look);
    mids += folder.mids;
    queued += folder.queued;
    total.known = total.known && look.known;
    total.run_ends_in_report = total.run_ends_in_report || look.run_ends_in_report;
    total.named_by_run += look.named_by_run;
    total.named_by_finish += look.named_by_finish;
    total.copies += look.copies;
    total.left += look.left;
  }
  for (const SkippedFolder& folder : skipped) {
    WriteConsoleFolder(console, folder.shown);
    WriteSkip(console, folder.reason, true);
    Check(ChannelLineEnd(console));
  }
  if (folders.empty()) {
    WriteLine(console, kNoFolders.console);
    Check(ReadLine(input));
    return;
  }
  Check(ChannelWrite(console, kLookTotal));
  WriteNumber(console, static_cast<long long>(folders.size()));
  Check(ChannelWrite(console, kLookTotalFiles));
  WriteNumber(console, mids);
  Check(ChannelWrite(console, kLookQueued));
  WriteNumber(console, queued);
  if (total.known && !total.run_ends_in_report) {
    Check(ChannelWrite(console, kLookNamed));
    WriteNumber(console, total.named_by_run);
    Check(ChannelWrite(console, kLookFinished));
    WriteNumber(console, total.named_by_finish);
    Check(ChannelWrite(console, kLookCopies));
    WriteNumber(console, total.copies);
    Check(ChannelWrite(console, kLookLeft));
    WriteNumber(console, total.left);
  }
  Check(ChannelLineEnd(console));
  Check(ChannelLineEnd(console));
  WriteLine(console, kPrompt);
  Check(ReadLine(input));

  // Nothing is made before the Enter: a Ctrl+C at the wait changes nothing.
  Check(WalkLogCreate(log, kWalkLogName));
  WriteLine(log, kLogHeader);

  long long n = static_cast<long long>(folders.size());
  std::vector<Row> rows(folders.size());
  Progress progress{console};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Row& row = rows[i];
    row.folder = &folders[i];
    long long k = static_cast<long long>(i) + 1;
    LogFolder(log, k, n, row.folder->shown);
    if (console.device) progress.Show(k, n, 0, row.folder->shown);
    bool on = RunInFolder(row, "melotrim", [&](std::string_view line) {
      long long before = row.counts.renaming_lines;
      ReadRunLine(line, row.counts);
      if (console.device && row.counts.renaming_lines != before) {
        progress.Show(k, n, row.counts.renaming_lines, row.folder->shown);
      }
    });
    if (on) RunInFolder(row, "melotrim-finish", [&](std::string_view line) { ReadFinishLine(line, row.counts); });
    progress.Show(k, n, row.counts.renaming_lines, row.folder->shown);
  }
  progress.End();

  BothChannels out{console, log};
  Write(out, kTable);
  EndLine(out);
  long long failed = 0, named = 0, numbered = 0, left = 0;
  for (const Row& row : rows) {
    WriteRow(out, row);
    if (row.outcome != Outcome::kDone) ++failed;
    named += row.counts.named;
    numbered += row.counts.numbered;
    left += row.counts.left;
  }
  for (const SkippedFolder& folder : skipped) WriteSkippedRow(out, folder);
  Write(out, kTotal);
  WriteNumber(out, n);
  WriteBoth(out, ", ");
  Write(out, kNamed);
  WriteNumber(out, named);
  Write(out, kNumbered);
  WriteNumber(out, numbered);
  Write(out, kLeft);
  WriteNumber(out, left);
  WriteBoth(out, ".");
  EndLine(out);
  if (failed > 0) {
    Write(out, kFailedCount);
    WriteNumber(out, failed);
    WriteBoth(out, ".");
    EndLine(out);
    g_walk_status = kFailureStatus;
  }
  Check(WalkLogClose(log));
  Check(ReadLine(input));
}

// The walk's log is its own channel (walk_system.h), closed here on a
// failure, with what it holds, before the failure path reports it.
void WalkSteps(TextChannel& console, LineInput& input, TextChannel& /*log*/) {
  TextChannel log;
  try {
    WalkBody(console, input, log);
  } catch (const RunFailure&) {
    if (log.handle != kNoHandle) (void)WalkLogClose(log);
    throw;
  }
}

// ---- melotrim-all-undo ----

// The folders the walk's log lists, in its order, each once. Returns false
// when there is no log of a walk to read.
bool ReadWalkLog(std::vector<std::string>& listed) {
  OpenedFile file;
  IoResult failure = 0;
  if (ReadOpen(file, kWalkLogName, failure) != ReadOpenOutcome::kOpened) return false;
  std::string bytes;
  bool whole = ReadRestOfLog(file, bytes);
  HeadClose(file);
  if (!whole) return false;
  std::string_view rest = bytes;
  std::string_view header = kLogHeader.view();
  if (rest.substr(0, header.size() + 2) != std::string(header) + "\r\n") return false;
  rest.remove_prefix(header.size() + 2);
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) break;  // a line a kill cut short
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    // "Папка k из n: NAME"
    if (line.substr(0, kFolder.log.view().size()) != kFolder.log.view()) continue;
    std::size_t of = line.find(kFolderOf.log.view());
    if (of == std::string_view::npos) continue;
    std::size_t name_at = line.find(kSeparator, of);
    if (name_at == std::string_view::npos) continue;
    std::string name(line.substr(name_at + kSeparator.size()));
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
  }
  return true;
}

void TakeBackSteps(TextChannel& console, LineInput& input, TextChannel& /*log*/) {
  for (std::string_view line : {kUndoBanner1.view(), kUndoBanner2.view(), kVersionLine.view(), kUndoBanner4.view()}) {
    WriteLine(console, line);
  }
  Check(ChannelLineEnd(console));

  std::vector<std::string> listed;
  if (!ReadWalkLog(listed)) {
    WriteLine(console, kNoWalkLog);
    Check(ReadLine(input));
    return;
  }
  std::reverse(listed.begin(), listed.end());
  // Each folder as a walk finds it now: never through a link, never on another disk.
  std::vector<WalkFolder> folders;
  std::vector<SkippedFolder> skipped;
  FindFolders(true, folders, skipped);
  std::vector<const WalkFolder*> found;
  for (const std::string& name : listed) {
    auto at = std::find_if(folders.begin(), folders.end(), [&](const WalkFolder& f) { return f.shown == name; });
    found.push_back(at == folders.end() ? nullptr : &*at);
    WriteConsoleFolder(console, name);
    WriteLine(console, at == folders.end() ? kGone.view() : kWillUndo.view());
  }
  if (listed.empty()) {
    WriteLine(console, kNoFolders.console);
    Check(ReadLine(input));
    return;
  }
  Check(ChannelLineEnd(console));
  WriteLine(console, kPrompt);
  Check(ReadLine(input));

  long long n = static_cast<long long>(listed.size());
  struct UndoRow {
    Row row;
    UndoCounts counts;
  };
  std::vector<UndoRow> rows(listed.size());
  Progress progress{console};
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (found[i] == nullptr) continue;
    UndoRow& undo = rows[i];
    undo.row.folder = found[i];
    long long k = static_cast<long long>(i) + 1;
    if (console.device) progress.Show(k, n, 0, listed[i]);
    RunInFolder(undo.row, "melotrim-undo", [&](std::string_view line) { ReadUndoLine(line, undo.counts); });
    progress.Show(k, n, undo.counts.back + undo.counts.already + undo.counts.left, listed[i]);
  }
  progress.End();

  WriteLine(console, kTable.console);
  long long failed = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    WriteConsoleFolder(console, listed[i]);
    const UndoRow& undo = rows[i];
    if (found[i] == nullptr) {
      Check(ChannelWrite(console, kGone));
    } else if (undo.row.outcome != Outcome::kDone) {
      TextChannel discard;  // the take-back keeps no log
      discard.handle = kDiscardHandle;
      BothChannels out{console, discard};
      WriteStop(out, undo.row);
      ++failed;
    } else {
      Check(ChannelWrite(console, kUndone));
      WriteNumber(console, undo.counts.back);
      Check(ChannelWrite(console, kAlreadyBack));
      WriteNumber(console, undo.counts.already);
      Check(ChannelWrite(console, kLeft.console));
      WriteNumber(console, undo.counts.left);
    }
    Check(ChannelLineEnd(console));
  }
  if (failed > 0) {
    Check(ChannelWrite(console, kFailedCount.console));
    WriteNumber(console, failed);
    WriteLine(console, ".");
    g_walk_status = kFailureStatus;
  }
  Check(ReadLine(input));
}

}  // namespace

int RunWalkProgram() {
  int status = RunWithFailurePath(WalkSteps);
  return status != 0 ? status : g_walk_status;
}

int RunTakeBackProgram() {
  int status = RunWithFailurePath(TakeBackSteps);
  return status != 0 ? status : g_walk_status;
}
