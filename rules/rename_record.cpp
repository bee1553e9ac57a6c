#include "rules/rename_record.h"

#include "vocabulary/names.h"

namespace {

constexpr std::string_view kHeader = "melotrim rename step\n";
constexpr std::string_view kReservationLine = "reservation\n";
constexpr std::string_view kLinkLine = "link\n";
constexpr std::string_view kEndLine = "end\n";

// Takes the next line (without its LF) off `text`. False when no LF is left.
bool TakeLine(std::string_view& text, std::string_view& line) {
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

}  // namespace

bool RecordableName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/') return false;
  }
  return EndsWithIgnoringCase(name, kMidSuffix) || EndsWithIgnoringCase(name, kQueueSuffix);
}

std::string RenameRecordText(StandInWay way, std::string_view from, std::string_view to) {
  if (!RecordableName(from) || !RecordableName(to)) return std::string();
  std::string text(kHeader);
  text += way == StandInWay::kLink ? kLinkLine : kReservationLine;
  text.append(from).append("\n").append(to).append("\n");
  text += kEndLine;
  return text;
}

bool ReadRenameRecord(std::string_view text, RenameRecord& record) {
  if (text.substr(0, kHeader.size()) != kHeader) return false;
  text.remove_prefix(kHeader.size());
  std::string_view way, from, to, end;
  if (!TakeLine(text, way) || !TakeLine(text, from) || !TakeLine(text, to) || !TakeLine(text, end)) return false;
  if (end != kEndLine.substr(0, kEndLine.size() - 1) || !text.empty()) return false;
  if (way == kLinkLine.substr(0, kLinkLine.size() - 1)) {
    record.way = StandInWay::kLink;
  } else if (way == kReservationLine.substr(0, kReservationLine.size() - 1)) {
    record.way = StandInWay::kReservation;
  } else {
    return false;
  }
  if (!RecordableName(from) || !RecordableName(to)) return false;
  record.from = std::string(from);
  record.to = std::string(to);
  return true;
}

bool LooksLikeRenameRecord(std::string_view text) {
  std::size_t n = text.size() < kHeader.size() ? text.size() : kHeader.size();
  return text.substr(0, n) == kHeader.substr(0, n);
}

Settle SettleStep(bool from_present, AtTarget target) {
  switch (target) {
    case AtTarget::kNothing: return Settle::kDropRecord;  // not begun, or taken back
    case AtTarget::kOurs: return from_present ? Settle::kRemoveTargetThenRecord : Settle::kDropRecord;
    case AtTarget::kOther: return Settle::kDropRecord;    // finished, or not ours to touch
  }
  return Settle::kDropRecord;
}
