// libFuzzer target for the undo's log reader and plan, built with
// AddressSanitizer and UndefinedBehaviorSanitizer. Whatever the run's log
// holds, its lines are read back whole and in order, and every step of the
// plan names plain names of this folder, of the kinds the run makes; the
// plan's indexes agree with its files.
//
// Input: byte 0 picks how names compare (bit 0: byte for byte, or letters
// in either case by the code page 1251 fold), which names are plain (bit 1:
// the POSIX rule, or also no '\' or ':' as on Windows) and whether the
// header line goes first (bit 2), so that most inputs reach the plan; the
// rest is the log.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runlog/log_reader.h"
#include "runlog/plan.h"
#include "vocabulary/codepage.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool PosixPlain(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }
bool WindowsPlain(std::string_view name) { return IsPlainName(name, kWindowsPathCharacters, NoLeadBytes); }

// A name a step may use: plain, no line end in it, a view into the log.
void RequireStepName(std::string_view name, std::string_view log, NameTest plain) {
  Require(plain(name));
  Require(name.find_first_of("\r\n") == std::string_view::npos);
  Require(name.data() >= log.data() && name.data() + name.size() <= log.data() + log.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const NameFold fold = options & 1 ? kCp1251Fold : NameFold::Identity();
  NameTest plain = options & 2 ? WindowsPlain : PosixPlain;
  std::string log;
  if (options & 4) log.append(kLogHeader.view()).append("\r\n");
  log.append(reinterpret_cast<const char*>(data + 1), size - 1);

  // The header decides whether there is a plan at all.
  const std::string header = std::string(kLogHeader.view()) + "\r\n";
  LogStart start = ReadLogStart(log);
  Require(start == (log.empty() ? LogStart::kEmpty
                                : log.compare(0, header.size(), header) == 0 ? LogStart::kUsable : LogStart::kForeign));
  if (start != LogStart::kUsable) return 0;

  // The lines, each with its CR LF, give back the log after the header; a
  // line that is whole holds no CR or LF of its own.
  LogLines lines(log);
  std::string_view line;
  int number = 0;
  bool whole = false;
  std::string again = header;
  int last = 1;
  while (lines.Next(line, number, whole)) {
    Require(number == last + 1);
    last = number;
    again.append(line);
    bool ends = log.size() >= again.size() + 2 && log.compare(again.size(), 2, "\r\n") == 0;
    if (ends) again.append("\r\n");
    Require(!whole || (ends && line.find_first_of("\r\n") == std::string_view::npos));
  }
  Require(again == log);

  UndoPlan plan = MakePlan(log, plain, fold);
  int previous = 1;
  for (const LineNote& note : plan.notes) {
    // In line order, one note a line; a run of lines ends within the log.
    Require(note.count >= 1 && note.line > previous && note.line + note.count - 1 <= last);
    previous = note.line + note.count - 1;
  }
  std::vector<bool> renamed(plan.files.size(), false);
  for (std::uint32_t index : plan.renamed) {
    Require(index < plan.files.size() && !renamed[index]);
    renamed[index] = true;
  }
  std::string queued;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const UndoFile& file = plan.files[i];
    Require(!file.original.empty() || !file.target.empty());
    Require(renamed[i] == !file.target.empty());
    if (!file.original.empty()) {
      RequireStepName(file.original, log, plain);
      Require(EndsWithIgnoringCase(file.original, kMidSuffix));
      Require(file.queue_line > 1 && file.queue_line <= last);
      // One file to an original, as the folder compares names: the name
      // finds this very file.
      Require(plan.FileWithOriginal(file.original) == &file);
    }
    if (!file.target.empty()) {
      RequireStepName(file.target, log, plain);
      RequireStepName(file.queued, log, plain);
      Require(EndsWithIgnoringCase(file.target, kMidSuffix) && EndsWithIgnoringCase(file.queued, kQueueSuffix));
      Require(file.rename_line > file.queue_line && file.rename_line <= last);
      Require(plan.FileWithTarget(file.target) == &file);  // one file to a target
    }
    QueuedName(file, queued);
    Require(plain(queued) && EndsWithIgnoringCase(queued, kQueueSuffix));
  }
  return 0;
}
