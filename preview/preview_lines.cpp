#include "preview/preview_lines.h"

#include <string>
#include <string_view>

#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "preview/preview_texts.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

namespace {

void Write(TextChannel& console, std::string_view text) { Check(ChannelWrite(console, text)); }

// A name as a line shows it: control bytes as '?', the characters in code
// page 866 (as WriteConsoleName writes them), in one pass over the name.
void WriteName(TextChannel& console, std::string_view name) {
  char shown[kChannelBufferSize];
  while (!name.empty()) {
    std::size_t n = name.size() < sizeof shown ? name.size() : sizeof shown;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char byte = static_cast<unsigned char>(name[i]);
      shown[i] = IsControlByte(byte) ? '?' : static_cast<char>(kCp1251To866.table[byte]);
    }
    Write(console, std::string_view(shown, n));
    name.remove_prefix(n);
  }
}

void WriteNumber(TextChannel& console, long long n) { Write(console, std::to_string(n)); }

void WriteCount(TextChannel& console, std::string_view text, Range n) {
  Write(console, text);
  if (!n.Certain()) {
    Write(console, kRangeFrom);
    WriteNumber(console, n.low);
    Write(console, kRangeTo);
  }
  WriteNumber(console, n.high);
  Check(ChannelLineEnd(console));
}

void WriteCount(TextChannel& console, std::string_view text, long long n) { WriteCount(console, text, Range{n, n}); }

const std::string& OriginalOf(const Picture& picture, int entry) {
  return picture.entries[static_cast<std::size_t>(entry)].original;
}

void WritePrediction(TextChannel& console, const Picture& picture, const Prediction& p, long long ends) {
  WriteName(console, OriginalOf(picture, p.entry));
  Write(console, kSeparator);
  switch (p.fate) {
    case Fate::kTakenAway:
      Write(console, kTakenAway);
      break;
    case Fate::kNotFound: {
      const PictureEntry& e = picture.entries[static_cast<std::size_t>(p.entry)];
      Write(console, e.kind == EntryKind::kDirectory && e.plain ? std::string_view(kNotFoundFolder)
                     : e.kind == EntryKind::kSpecial           ? std::string_view(kNotFoundSpecial)
                                                               : std::string_view(kNotFoundName));
      break;
    }
    case Fate::kQueueTaken:
      Write(console, kQueueTaken);
      break;
    case Fate::kRenamed:
      Write(console, kRenamedTo);
      WriteName(console, p.target);
      Write(console, ends > 0 ? std::string_view(kIfReached) : std::string_view(kQuote));
      break;
    case Fate::kTie:
      Write(console, kTieOneOf);
      for (std::size_t k = 0; k < p.tie.size(); ++k) {
        if (k > 0) Write(console, kListSeparator);
        WriteName(console, OriginalOf(picture, p.tie[k]));
      }
      Write(console, kTieGets);
      WriteName(console, p.target);
      Write(console, kTieRest);
      break;
    case Fate::kNoTags:
      Write(console, kStayNoTags);
      break;
    case Fate::kShort:
      Write(console, kStayShort);
      break;
    case Fate::kTakenBefore:
    case Fate::kTakenByRun:
      Write(console, kStayTakenBefore);
      WriteName(console, p.target);
      Write(console, p.fate == Fate::kTakenBefore ? std::string_view(kTakenBeforeBy) : std::string_view(kTakenByRunBy));
      WriteName(console, OriginalOf(picture, p.other));
      break;
    case Fate::kRefused:
      switch (p.refusal) {
        case NameRefusal::kNone: Write(console, kStayRefused); break;
        case NameRefusal::kNameTooLong: Write(console, kStayTooLong); break;
        case NameRefusal::kPathTooLong: Write(console, kStayPathTooLong); break;
        case NameRefusal::kDeviceName: Write(console, kStayDevice); break;
        case NameRefusal::kTrailingDot: Write(console, kStayTrailingDot); break;
      }
      WriteName(console, p.target);
      Write(console, kQuote);
      break;
    case Fate::kEndsHere:
      switch (p.head) {
        case HeadLook::kReadOnly: Write(console, kEndsReadOnly); break;
        case HeadLook::kHeld: Write(console, kEndsHeld); break;
        case HeadLook::kRead:
        case HeadLook::kUnreadable:
          Write(console, kEndsUnreadable);
          WriteNumber(console, p.code);
          break;
      }
      break;
  }
  if (p.copy) Write(console, p.fate == Fate::kTie ? std::string_view(kCopies) : std::string_view(kCopy));
  Check(ChannelLineEnd(console));
}

}  // namespace

void WriteRun(TextChannel& console, const Picture& picture, const std::vector<Prediction>& predictions,
              const Tally& sum) {
  long long ends = sum.ends;
  if (predictions.empty()) WriteLine(console, kNone);
  for (const Prediction& p : predictions) WritePrediction(console, picture, p, ends);
  if (sum.ties > 0) WriteLine(console, kOrderUnknown);
  if (ends > 1) WriteLine(console, kEndsAtFirstMet);
}

void WriteFinish(TextChannel& console, const Picture& picture, const FinishForecasts& finish) {
  WriteLine(console, kFinishPrompt);
  if (finish.files.empty()) WriteLine(console, kFinishNotRun);
  for (const FinishForecast& f : finish.files) {
    WriteName(console, OriginalOf(picture, f.entry));
    Write(console, kSeparator);
    if (f.names.size() > 1) {
      Write(console, kFinishGets);
      for (std::size_t k = 0; k < f.names.size(); ++k) {
        if (k > 0) Write(console, kFinishOr);
        WriteName(console, f.names[k]);
      }
      Write(console, kQuote);
    } else if (f.names.size() == 1) {
      Write(console, f.former ? std::string_view(kFinishOriginal) : std::string_view(kRenamedTo));
      WriteName(console, f.names.front());
      Write(console, kQuote);
      if (!f.copy_of.empty()) {
        Write(console, kFinishCopyOf);
        WriteName(console, f.copy_of);
        Write(console, kFinishCopyEnd);
      }
    } else {
      switch (f.reason) {
        case LeftReason::kNotFound: Write(console, kFinishLeftNotFound); break;
        case LeftReason::kDenied: Write(console, kFinishLeftDenied); break;
        case LeftReason::kUnreadable: Write(console, kFinishLeftUnreadable); break;
        case LeftReason::kTooLong: Write(console, kFinishLeftTooLong); break;
        case LeftReason::kNoName: Write(console, kFinishLeftNoName); break;
        case LeftReason::kRefused:
          Write(console, kFinishLeftRefused);
          WriteName(console, f.refused);
          Write(console, kQuote);
          break;
      }
    }
    Check(ChannelLineEnd(console));
  }
}

void WriteSummary(TextChannel& console, const Tally& sum) {
  WriteLine(console, kSummary);
  // Where a file ends the run, whatever the run would name may come after it.
  bool ends = sum.ends > 0;
  WriteCount(console, kSumRenamed, Range{ends ? 0 : sum.renamed, sum.renamed});
  if (sum.ties > 0) WriteCount(console, kSumTies, Range{ends ? 0 : sum.ties, sum.ties});
  long long stay = sum.no_tags + sum.too_short + sum.taken + sum.refused + sum.tie_rest;
  WriteCount(console, kSumStay, Range{stay, ends ? stay + sum.renamed : stay});
  if (sum.no_tags > 0) WriteCount(console, kSumNoTags, sum.no_tags);
  if (sum.too_short > 0) WriteCount(console, kSumShort, sum.too_short);
  if (sum.taken > 0) WriteCount(console, kSumTaken, sum.taken);
  if (sum.refused > 0) WriteCount(console, kSumRefused, sum.refused);
  if (sum.tie_rest > 0) WriteCount(console, kSumTieRest, sum.tie_rest);
  if (sum.queue_taken > 0) WriteCount(console, kSumQueueTaken, sum.queue_taken);
  if (sum.not_found > 0) WriteCount(console, kSumNotFound, sum.not_found);
  if (sum.taken_away > 0) WriteCount(console, kSumTakenAway, sum.taken_away);
  if (sum.copies > 0) WriteCount(console, kSumCopies, sum.copies);
  if (sum.ends > 0) WriteCount(console, kSumEnds, sum.ends);
  if (sum.finish_known) {
    WriteCount(console, kSumFinishRenamed, sum.finish_renamed);
    if (sum.finish_copies.high > 0) WriteCount(console, kSumFinishCopies, sum.finish_copies);
    WriteCount(console, kSumFinishLeft, sum.finish_left);
  }
}

void WriteEndsAtStart(TextChannel& console, bool held, IoResult code) {
  if (held) {
    WriteLine(console, kEndsAtStartHeld);
    return;
  }
  Write(console, kEndsAtStart);
  WriteNumber(console, code);
  Check(ChannelLineEnd(console));
}
