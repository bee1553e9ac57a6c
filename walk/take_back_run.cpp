#include "walk/walk_run.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/log_reads.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "platform/services.h"
#include "vocabulary/names.h"
#include "walk/child_lines.h"
#include "walk/walk_lines.h"
#include "walk/walk_system.h"
#include "walk/walk_texts.h"

using namespace walk_texts;

namespace {

// The exit status of a take-back that went to its end: kFailureStatus
// when a folder's melotrim-undo ended with the failure report.
int g_walk_status = 0;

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
  for (std::string_view line : {kUndoBanner1.view(), kUndoBanner2.view(), kVersionLine.view(), kUndoBanner4.view(),
                                kUndoBanner5.view()}) {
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
    RunInFolder(undo.row, "melotrim-undo", [&](std::string_view line) { ReadUndoConsoleLine(line, undo.counts); });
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

int RunTakeBackProgram() {
  int status = RunWithFailurePath(TakeBackSteps);
  return status != 0 ? status : g_walk_status;
}
