#include "runlog/log_reader.h"

#include "vocabulary/crlf_lines.h"

#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Whether the log starts with its header line, line end included.
bool StartsWithHeader(std::string_view log) {
  return log.substr(0, kLogHeader.view().size()) == kLogHeader.view() &&
         log.substr(kLogHeader.view().size(), kLineEnd.size()) == kLineEnd;
}

// A line NAME + ": " + `outcome`: gives NAME.
bool SplitOutcomeLine(std::string_view line, std::string_view outcome, std::string_view& name) {
  if (!EndsWith(line, outcome)) return false;
  std::string_view head = line.substr(0, line.size() - outcome.size());
  if (!EndsWith(head, kSeparator)) return false;
  name = head.substr(0, head.size() - kSeparator.size());
  return true;
}

// A line NAME + ": " + `middle` + TARGET + `end`, TARGET holding no double
// quotation mark (`middle` ends with one). Gives NAME and TARGET.
bool SplitTargetLine(std::string_view line, std::string_view middle, std::string_view end, std::string_view& name,
                     std::string_view& target) {
  if (!EndsWith(line, end)) return false;
  std::string_view head = line.substr(0, line.size() - end.size());
  std::size_t open = head.rfind('"');
  if (open == std::string_view::npos) return false;
  if (!SplitOutcomeLine(head.substr(0, open + 1), middle, name)) return false;
  target = head.substr(open + 1);
  return true;
}

}  // namespace

LogLine ReadLogLine(std::string_view line) {
  LogLine out;
  std::string_view name;
  if (line == kLogSecondPass.view()) {
    out.kind = LineKind::kSecondPass;
  } else if (line == kQueueNoFilesLog.view()) {
    out.kind = LineKind::kQueueUnchanged;
  } else if (line == kRenameNoFilesLog.view()) {
    out.kind = LineKind::kRenameUnchanged;
  } else if (SplitOutcomeLine(line, kQueuedLog, name)) {
    out.kind = LineKind::kQueued;
    out.name = name;
  } else if (SplitOutcomeLine(line, kQueueNotFoundLog, name) || SplitOutcomeLine(line, kQueueFailedLog, name)) {
    out.kind = LineKind::kQueueUnchanged;
  } else if (SplitOutcomeLine(line, kNoNameLog, name) || SplitOutcomeLine(line, kRenameNotFoundLog, name)) {
    out.kind = LineKind::kRenameUnchanged;
  } else if (SplitTargetLine(line, kRenamedLog, kRenamedLogEnd, out.name, out.target)) {
    out.kind = LineKind::kRenamed;
  } else if (SplitTargetLine(line, kRenameFailedLog, kRenameFailedLogEnd, out.name, out.target)) {
    out.kind = LineKind::kRenameUnchanged;
    out.name = out.target = {};
  }
  return out;
}

LogStart ReadLogStart(std::string_view log) {
  if (log.empty()) return LogStart::kEmpty;
  return StartsWithHeader(log) ? LogStart::kUsable : LogStart::kForeign;
}

LogLines::LogLines(std::string_view log) : rest_(log), number_(1) {
  rest_.remove_prefix(StartsWithHeader(log) ? kLogHeader.view().size() + kLineEnd.size() : rest_.size());
}

bool LogLines::Next(std::string_view& line, int& number, bool& whole) {
  bool ended = false;
  if (!NextCrLfLine(rest_, line, ended)) return false;
  number = ++number_;
  if (!ended) {
    whole = false;  // cut short at the end of the file
    return true;
  }
  // Two scans for one byte each: find_first_of would ask for each byte of
  // the line whether it is one of the two.
  whole = line.find('\r') == std::string_view::npos && line.find('\n') == std::string_view::npos;
  return true;
}
