#include "walk/walk_run.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "finish_pass/finish_texts.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "platform/services.h"
#include "vocabulary/names.h"
#include "walk/child_lines.h"
#include "walk/folder_look.h"
#include "walk/walk_lines.h"
#include "walk/walk_system.h"
#include "walk/walk_texts.h"

using namespace walk_texts;

namespace {

// The exit status of a walk that went to its end: kFailureStatus when a
// folder's program ended with the failure report.
int g_walk_status = 0;

// Why the finish left files: " (REASON: N; REASON: N)", in its table's order.
void WriteLeftWhy(BothChannels& out, const std::array<long long, static_cast<int>(LeftWhy::kCount)>& left_why) {
  using namespace finish_texts;
  bool first = true;
  auto reason = [&](LeftWhy why, const auto& text) {
    long long n = left_why[static_cast<int>(why)];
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
    WriteLeftWhy(out, row.counts.left_why);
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

// A count the folder's order may change: "N", or "от N до M".
void WriteLookCount(TextChannel& console, long long low, long long high) {
  if (low != high) {
    Check(ChannelWrite(console, kLookFrom));
    WriteNumber(console, low);
    Check(ChannelWrite(console, kLookTo));
  }
  WriteNumber(console, high);
}

// What the preview foresees, where it is known: "; назовёт melotrim N,
// melotrim-finish N (точных копий N), останется N (REASON: N)", or that
// the run ends with the failure report.
void WriteLookNumbers(TextChannel& console, const FolderLook& look) {
  if (look.known && look.run_ends_in_report) {
    Check(ChannelWrite(console, kLookFails));
  } else if (look.known) {
    Check(ChannelWrite(console, kLookNamed));
    WriteNumber(console, look.named_by_run);
    Check(ChannelWrite(console, kLookFinished));
    WriteLookCount(console, look.finish_low, look.named_by_finish);
    Check(ChannelWrite(console, kLookCopies));
    WriteLookCount(console, look.copies_low, look.copies);
    Check(ChannelWrite(console, kLookLeft));
    WriteNumber(console, look.left);
    TextChannel none;
    none.handle = kDiscardHandle;
    BothChannels out{console, none};
    WriteLeftWhy(out, look.left_why);
  }
}

void WriteLook(TextChannel& console, const WalkFolder& folder, const FolderLook& look) {
  WriteConsoleFolder(console, folder.shown);
  Check(ChannelWrite(console, kLookFiles));
  WriteNumber(console, folder.mids);
  Check(ChannelWrite(console, kLookQueued));
  WriteNumber(console, folder.queued);
  WriteLookNumbers(console, look);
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
  long long mids = 0, queued = 0, failing = 0;
  for (const WalkFolder& folder : folders) {
    FolderLook look;
    if (EnterFolder(folder)) {
      look = LookAtWorkingFolder();
      LeaveFolder();
    }
    WriteLook(console, folder, look);
    mids += folder.mids;
    queued += folder.queued;
    total.Add(look);
    failing += look.known && look.run_ends_in_report;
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
  WriteLookNumbers(console, total);
  if (total.known && failing > 0) {
    Check(ChannelWrite(console, kLookTotalFails));
    WriteNumber(console, failing);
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
      ReadRunConsoleLine(line, row.counts);
      if (console.device && row.counts.renaming_lines != before) {
        progress.Show(k, n, row.counts.renaming_lines, row.folder->shown);
      }
    });
    if (on) RunInFolder(row, "melotrim-finish", [&](std::string_view line) { ReadFinishConsoleLine(line, row.counts); });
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

}  // namespace

int RunWalkProgram() {
  int status = RunWithFailurePath(WalkSteps);
  return status != 0 ? status : g_walk_status;
}
