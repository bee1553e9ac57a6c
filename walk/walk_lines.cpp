#include "walk/walk_lines.h"

#include <cstdio>
#include <string>

#include "walk/walk_texts.h"

using namespace walk_texts;

namespace {

// The widest progress line: an 80-column console's line, less the column
// where the cursor waits.
constexpr std::size_t kProgressWidth = 79;

std::string NumberText(long long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%lld", number);
  return std::string(digits, static_cast<std::size_t>(n));
}

}  // namespace

void WriteNumber(TextChannel& channel, long long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%lld", number);
  Check(ChannelWrite(channel, std::string_view(digits, static_cast<std::size_t>(n))));
}

// A folder's name and ": " on the console, in code page 866.
void WriteConsoleFolder(TextChannel& console, std::string_view shown) {
  WriteConsoleName(console, shown);
  Check(ChannelWrite(console, kSeparator));
}

namespace {

template <std::size_t N>
void WriteSkipReason(TextChannel& channel, const BothPages<N>& reason, bool console) {
  Check(ChannelWrite(channel, console ? kSkipped.console.view() : kSkipped.log.view()));
  Check(ChannelWrite(channel, console ? reason.console.view() : reason.log.view()));
}

}  // namespace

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

void Progress::Show(long long k, long long n, long long files, std::string_view folder) {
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

void Progress::End() {
  if (console.device && shown > 0) Check(ChannelLineEnd(console));
  shown = 0;
}

namespace {

Outcome OutcomeOf(const ChildEnd& end) {
  if (!end.started) return Outcome::kNotStarted;
  if (!end.exited) return Outcome::kBroken;
  if (end.status == kFailureStatus) return Outcome::kReport;
  return end.status == 0 ? Outcome::kDone : Outcome::kBroken;
}

}  // namespace

// Runs `program` in the row's folder, reading its lines with `read`;
// returns whether the folder's work goes on.
bool RunInFolder(Row& row, const char* program, const std::function<void(std::string_view)>& read) {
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
