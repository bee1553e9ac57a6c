// The log of melotrim-finish, _mid_finish_log.txt, in code page 1251: the
// contract between the finish, which writes it, and melotrim-undo, which
// reads it back to take the finish back with the run before it. Plain C++,
// no system header.
//
// The log:
//   Melotrim 0.2 finish log 2
//   Журнал запуска: 12345 байт, FNV-1a 0123456789abcdef
//   T: возвращается в очередь как "Q"
//   Q: переименовывается в "F"
//   Q: переименовывается в "F" - точная копия "P"
//   Q: не переименован в "F"!
//   ... (other lines give no step)
// The line «возвращается в очередь» takes a file that the run renamed to T
// back to its queued name Q, so that the file whose name T was before the
// run gets it back; a «не переименован» line with the same two names says
// that it failed. A log with the header of the first format ("finish log",
// no number) has no such line: the programs read it as this one, and an
// undo that knows only that format refuses this one (its header differs)
// rather than misread it.
// The stamp line names the run's log that the finish held: its size and the
// FNV-1a hash (64 bits) of its bytes. A start of melotrim empties the run's
// log and writes it anew; the stamp then no longer matches, and the undo
// reads no further. A second start of the finish over the same run's log
// goes on in the same log, after a stamp line of its own.
//
// A renaming line is written out before its rename (never held in the
// channel's buffer), so that every rename the finish made is in the log,
// also after a kill. A rename that fails gets its "не переименован" line
// before anything else is tried. A name the finish gives never holds '"'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vocabulary/codepage.h"
#include "vocabulary/fnv1a.h"
#include "vocabulary/names.h"
#include "vocabulary/version.h"

constexpr auto kFinishLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " finish log 2");
constexpr auto kFirstFinishLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " finish log");
static_assert(kFinishLogHeader.size == 22 + kVersionLength && kFirstFinishLogHeader.size == 20 + kVersionLength);

// The stamp line: kStampStart, the size in decimal, kStampMiddle, 16 small
// hexadecimal digits.
constexpr auto kStampStart = Cp1251(u8"Журнал запуска: ");
constexpr auto kStampMiddle = Cp1251(u8" байт, FNV-1a ");
static_assert(kStampStart.size == 16 && kStampMiddle.size == 14);

// A renaming: "Q: " kRenamingLog F kRenamingEnd, or with the copy's remark
// "Q: " kRenamingLog F kCopyLog P kRenamingEnd.
constexpr auto kRenamingLog = Cp1251(u8"переименовывается в \"");
constexpr auto kCopyLog = Cp1251(u8"\" - точная копия \"");
constexpr auto kRenamingEnd = Cp1251(u8"\"");
// A rename that failed: "Q: " kNotRenamedLog F kNotRenamedEnd.
constexpr auto kNotRenamedLog = Cp1251(u8"не переименован в \"");
// A file taken back into the queue: "T: " kRequeueLog Q kRenamingEnd.
constexpr auto kRequeueLog = Cp1251(u8"возвращается в очередь как \"");
constexpr auto kNotRenamedEnd = Cp1251(u8"\"!");
static_assert(kRenamingLog.size == 21 && kCopyLog.size == 18 && kNotRenamedLog.size == 19);
static_assert(kRequeueLog.size == 28);

// What identifies a run's log: its size and the FNV-1a hash of its bytes.
struct RunLogStamp {
  std::int64_t size = 0;
  std::uint64_t hash = kFnv1aBasis;

  // Takes more bytes of the log.
  constexpr void Add(std::string_view bytes) {
    for (char c : bytes) hash = Fnv1a(hash, static_cast<unsigned char>(c));
    size += static_cast<std::int64_t>(bytes.size());
  }
  constexpr bool operator==(const RunLogStamp&) const = default;
};

// The stamp line's text, without its line end.
inline std::string StampLine(const RunLogStamp& stamp) {
  std::string line(kStampStart.view());
  line += std::to_string(stamp.size);
  line += kStampMiddle.view();
  for (int shift = 60; shift >= 0; shift -= 4) line += "0123456789abcdef"[(stamp.hash >> shift) & 0xF];
  return line;
}

// The log's first two lines, line ends included: the header and the stamp
// line. A log that starts so goes with the run's log of `stamp`; so does
// one that starts with the first format's header (`first_format`).
inline std::string FinishLogStart(const RunLogStamp& stamp, bool first_format = false) {
  std::string_view header = first_format ? kFirstFinishLogHeader.view() : kFinishLogHeader.view();
  return std::string(header) + "\r\n" + StampLine(stamp) + "\r\n";
}

// What one line of the finish's log says.
enum class FinishLineKind { kStamp, kRenaming, kNotRenamed, kRequeue, kOther };

struct FinishLine {
  FinishLineKind kind = FinishLineKind::kOther;
  std::string_view queued;  // kRenaming, kNotRenamed: Q; kRequeue: T, the name the file leaves
  std::string_view target;  // kRenaming, kNotRenamed: F; kRequeue: Q, its queued name
  std::string_view copy_of; // kRenaming with the copy's remark: P
  RunLogStamp stamp;        // kStamp
};

namespace finish_log_detail {

// `line` ends with `end`, and what stands before it ends with a name
// between two double quotation marks with `text` before the first: gives
// the name and what precedes `text`. The name holds no '"'.
constexpr bool TakeQuoted(std::string_view& line, std::string_view text, std::string_view end, std::string_view& name) {
  if (!EndsWith(line, end)) return false;
  std::string_view rest = line.substr(0, line.size() - end.size());
  std::size_t quote = rest.rfind('"');
  std::size_t open = text.size() - 1;  // text ends with the opening mark
  if (quote == std::string_view::npos || quote < open) return false;
  if (rest.substr(quote - open, text.size()) != text) return false;
  name = rest.substr(quote + 1);
  line = rest.substr(0, quote - open);
  return true;
}

// A stamp line: gives the stamp it names.
constexpr bool ReadStamp(std::string_view line, RunLogStamp& stamp) {
  if (line.substr(0, kStampStart.view().size()) != kStampStart.view()) return false;
  std::string_view tail = line.substr(kStampStart.view().size());
  std::size_t middle = tail.find(kStampMiddle.view());
  if (middle == std::string_view::npos || middle == 0 || middle > 18) return false;
  std::int64_t size = 0;
  for (char c : tail.substr(0, middle)) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + (c - '0');
  }
  std::string_view hex = tail.substr(middle + kStampMiddle.view().size());
  if (hex.size() != 16) return false;
  std::uint64_t hash = 0;
  for (char c : hex) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    hash = hash << 4 | static_cast<std::uint64_t>(digit);
  }
  stamp.size = size;
  stamp.hash = hash;
  return true;
}

// "Q: " at the start of what is left: gives Q.
constexpr bool TakeQueued(std::string_view rest, std::string_view& queued) {
  if (!EndsWith(rest, kSeparator)) return false;
  queued = rest.substr(0, rest.size() - kSeparator.size());
  return !queued.empty();
}

}  // namespace finish_log_detail

// Reads one line of the finish's log, its CR LF taken off.
constexpr FinishLine ReadFinishLine(std::string_view line) {
  using namespace finish_log_detail;
  FinishLine out;
  std::string_view rest = line;
  std::string_view name, copy;
  // A line that is no stamp may still be a renaming of a queued name that
  // starts as a stamp does.
  if (ReadStamp(line, out.stamp)) {
    out.kind = FinishLineKind::kStamp;
    return out;
  }
  if (TakeQuoted(rest, kNotRenamedLog.view(), kNotRenamedEnd.view(), name) && TakeQueued(rest, out.queued)) {
    out.kind = FinishLineKind::kNotRenamed;
    out.target = name;
    return out;
  }
  rest = line;
  // With the copy's remark: the last quoted name is P, F stands before it.
  std::string_view with_copy = line;
  if (TakeQuoted(with_copy, kCopyLog.view(), kRenamingEnd.view(), copy) &&
      TakeQuoted(with_copy, kRenamingLog.view(), std::string_view(), name) && TakeQueued(with_copy, out.queued)) {
    out.kind = FinishLineKind::kRenaming;
    out.target = name;
    out.copy_of = copy;
    return out;
  }
  if (TakeQuoted(rest, kRenamingLog.view(), kRenamingEnd.view(), name) && TakeQueued(rest, out.queued)) {
    out.kind = FinishLineKind::kRenaming;
    out.target = name;
    return out;
  }
  rest = line;
  if (TakeQuoted(rest, kRequeueLog.view(), kRenamingEnd.view(), name) && TakeQueued(rest, out.queued)) {
    out.kind = FinishLineKind::kRequeue;
    out.target = name;
    return out;
  }
  return {};
}
