#include "walk/child_lines.h"

#include <functional>
#include <string>

#include "vocabulary/crlf_lines.h"
#include "walk/walk_system.h"

#include "finish_pass/finish_texts.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"
#include "walk/walk_texts.h"

namespace {

// Takes the decimal number at the start of `text` into `number`, and the
// text after it. Returns false when no digit stands there.
bool TakeNumber(std::string_view& text, long long& number) {
  std::size_t i = 0;
  number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 18) number = number * 10 + (text[i++] - '0');
  text.remove_prefix(i);
  return i > 0;
}

bool TakeText(std::string_view& text, std::string_view start) {
  if (text.substr(0, start.size()) != start) return false;
  text.remove_prefix(start.size());
  return true;
}

// "NAME: " + `outcome` at the line's end.
bool EndsWithOutcome(std::string_view line, std::string_view outcome) {
  return line.size() >= outcome.size() + kSeparator.size() && EndsWith(line, outcome) &&
         line.substr(line.size() - outcome.size() - kSeparator.size(), kSeparator.size()) == kSeparator;
}

}  // namespace

void ReadRunConsoleLine(std::string_view line, FolderCounts& counts) {
  using namespace run_texts;
  if (EndsWithOutcome(line, kRenamed)) {
    ++counts.named;
    ++counts.renaming_lines;
  } else if (EndsWithOutcome(line, kRenameFailed) || EndsWithOutcome(line, kNoName) ||
             EndsWithOutcome(line, kRenameNotFound)) {
    ++counts.renaming_lines;
  }
}

void ReadFinishConsoleLine(std::string_view line, FolderCounts& counts) {
  using namespace finish_texts;
  std::string_view rest = line;
  long long numbered, copies, left;
  if (TakeText(rest, kTotal.console) && TakeNumber(rest, numbered) && TakeText(rest, kTotalCopies.console) &&
      TakeNumber(rest, copies) && TakeText(rest, kTotalLeft.console) && TakeNumber(rest, left) && rest == ".") {
    counts.finish_total = true;
    counts.numbered = numbered;
    counts.copies = copies;
    counts.left = left;
    return;
  }
  const std::string_view whole[] = {kNotFound.console, kDenied.console, kUnreadable.console, kTooLong.console,
                                    kNoName.console};
  for (std::size_t i = 0; i < std::size(whole); ++i) {
    std::string_view end = whole[i];
    if (EndsWith(line, end) && EndsWithOutcome(line.substr(0, line.size() - end.size()), kLeft.console)) {
      ++counts.left_why[i];
      return;
    }
  }
  // "Q: оставлен: система не принимает имя "F"": F is any name.
  std::string_view refused = kRefused.console;
  std::size_t at = line.rfind(refused);
  if (at != std::string_view::npos && EndsWith(line, "\"") &&
      EndsWithOutcome(line.substr(0, at), kLeft.console)) {
    ++counts.left_why[static_cast<int>(LeftWhy::kRefused)];
  }
}

void ReadUndoConsoleLine(std::string_view line, UndoCounts& counts) {
  using namespace walk_texts;
  long long back, already, left;
  if (TakeText(line, kUndoTotal) && TakeNumber(line, back) && TakeText(line, kUndoTotalAlready) &&
      TakeNumber(line, already) && TakeText(line, kUndoTotalLeft) && TakeNumber(line, left)) {
    counts.total = true;
    counts.back = back;
    counts.already = already;
    counts.left = left;
  }
}

void TakeChildOutput(std::string& pending, std::string_view block, const std::function<void(std::string_view)>& line) {
  pending.append(block);
  std::string_view rest = pending, text;
  bool ended = false;
  while (NextCrLfLine(rest, text, ended) && ended) line(text);
  pending.erase(0, pending.size() - (ended ? 0 : text.size()));
}
