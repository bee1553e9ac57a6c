#include "preview/preview_run.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "finish_pass/finish_pass.h"
#include "passes/passes.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "platform/look.h"
#include "preview/picture.h"
#include "preview/preview_texts.h"
#include "runlog/plan.h"
#include "vocabulary/crlf_lines.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/name_index.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

namespace {

// What a run would do with one entry, read from the picture's trace.
enum class Fate : unsigned char {
  kNotReached,      // the run would end before it
  kTakenAway,       // the leftover of a rename a kill interrupted: the start takes it away
  kNotFound,        // a folder, a link or special file, a name the program cannot hold
  kQueueTaken,      // a *.mid whose queued name exists: it stays as it is
  kRenamed,         // named
  kTie,             // one of several files of the run gets the name (the folder's order is not known)
  kNoTags,          // stays queued: no tags
  kShort,           // stays queued: shorter than 1024 bytes
  kTakenBefore,     // stays queued: the name is taken by an entry that was there before the run
  kTakenByRun,      // stays queued: the name goes to another file of the run
  kRefused,         // stays queued: the name is refused (Windows's characters, or the system's rules)
  kEndsHere,        // the run ends at its open, with the failure report
};

struct Prediction {
  int entry = -1;                 // the picture's entry (its index in the look)
  int other = -1;                 // the entry holding the name
  IoResult code = 0;              // kEndsHere: the code of the report
  Fate fate = Fate::kNotReached;
  HeadLook head = HeadLook::kRead;           // kEndsHere: what the open finds
  bool copy = false;              // byte for byte the same as the file holding (or getting) its name
  NameRefusal refusal = NameRefusal::kNone;  // kRefused: the system's reason; kNone: Windows's characters
  std::string_view target;        // the name it gets or would get (kept in the picture's trace names)
  std::vector<int> tie;           // kTie: every file of the run that claims the name
};

// What the trace says of each entry, in the program's two passes.
// The events are places in the trace (-1: none), so that a record takes 16
// bytes.
struct Seen {
  bool queue_listed = false, queue_exists = false;
  bool rename_listed = false, rename_exists = false;
  bool taken_away = false;
  int queue_rename = -1;
  int head = -1;
  int rename = -1;
};

std::vector<Prediction> Predict(const Picture& picture) {
  std::vector<Seen> seen(picture.entries.size());
  for (int at = 0; at < static_cast<int>(picture.trace.size()); ++at) {
    const TraceEvent& event = picture.trace[static_cast<std::size_t>(at)];
    if (event.entry < 0 || event.phase == Phase::kFinish) continue;  // the finish's calls: PredictFinish
    Seen& s = seen[static_cast<std::size_t>(event.entry)];
    bool queueing = event.phase == Phase::kQueueing;
    switch (event.call) {
      case Call::kLogCreate: break;
      case Call::kTakenAway: s.taken_away = true; break;
      case Call::kListed: (queueing ? s.queue_listed : s.rename_listed) = true; break;
      case Call::kExists: (queueing ? s.queue_exists : s.rename_exists) = event.ok; break;
      case Call::kHeadOpen: s.head = at; break;
      case Call::kRename: (queueing ? s.queue_rename : s.rename) = at; break;
    }
  }
  auto event_at = [&](int at) -> const TraceEvent* {
    return at < 0 ? nullptr : &picture.trace[static_cast<std::size_t>(at)];
  };
  std::vector<Prediction> predictions;
  predictions.reserve(picture.entries.size());  // pages never reached are never touched
  for (int i = 0; i < static_cast<int>(picture.entries.size()); ++i) {
    const PictureEntry& entry = picture.entries[static_cast<std::size_t>(i)];
    bool mid = EndsWithIgnoringCase(entry.original, kMidSuffix);
    if (!mid && !EndsWithIgnoringCase(entry.original, kQueueSuffix)) continue;
    const Seen& s = seen[static_cast<std::size_t>(i)];
    const TraceEvent* queue_rename = event_at(s.queue_rename);
    const TraceEvent* head = event_at(s.head);
    const TraceEvent* rename = event_at(s.rename);
    Prediction p;
    p.entry = i;
    if (s.taken_away) {
      p.fate = Fate::kTakenAway;
    } else if (mid && !s.queue_listed) {
      p.fate = Fate::kNotReached;
    } else if (mid && !s.queue_exists) {
      p.fate = Fate::kNotFound;
    } else if (mid && (queue_rename == nullptr || !queue_rename->ok)) {
      p.fate = Fate::kQueueTaken;
      if (queue_rename != nullptr) p.other = queue_rename->other;
    } else if (!s.rename_listed) {
      p.fate = Fate::kNotReached;
    } else if (!s.rename_exists) {
      p.fate = Fate::kNotFound;
    } else if (head == nullptr) {
      p.fate = Fate::kNotReached;
    } else if (head->code != 0) {
      p.fate = Fate::kEndsHere;
      p.head = head->head;
      p.code = head->code;
    } else if (!head->name_made) {
      p.fate = head->head_count < kHeadSize ? Fate::kShort : Fate::kNoTags;
    } else if (rename == nullptr) {
      p.fate = Fate::kRefused;  // the renaming pass refuses what Windows would refuse
      p.target = TraceName(picture, *head);
    } else {
      p.target = TraceName(picture, *rename);
      p.other = rename->other;
      p.refusal = rename->refusal;
      p.fate = rename->ok                                     ? Fate::kRenamed
               : rename->refusal != NameRefusal::kNone       ? Fate::kRefused
               : rename->other_made_by_run                   ? Fate::kTakenByRun
                                                             : Fate::kTakenBefore;
    }
    predictions.push_back(std::move(p));
  }
  // The folder's order is not known in advance (NativeListFirst), so which
  // of the files that claim one free name gets it is not known either.
  {
    // The claimants of each name in the order of the predictions: the
    // first found by the name, each later one chained after the one before.
    auto target_of = [&](int k) { return predictions[static_cast<std::size_t>(k)].target; };
    NameIndex first(picture.fold);
    first.Reserve(predictions.size());
    std::vector<int> next(predictions.size(), -1), last(predictions.size(), -1);
    std::vector<int> tied;  // the first claimant of each name claimed twice or more
    for (int k = 0; k < static_cast<int>(predictions.size()); ++k) {
      const Prediction& p = predictions[static_cast<std::size_t>(k)];
      // A name taken by the run was given by the renaming pass: queued
      // names end in "._mlt_", targets in ".mid".
      if (p.fate != Fate::kRenamed && p.fate != Fate::kTakenByRun) continue;
      if (first.Add(k, p.target, target_of)) {
        last[static_cast<std::size_t>(k)] = k;
        continue;
      }
      int f = first.Find(p.target, target_of);
      if (last[static_cast<std::size_t>(f)] == f) tied.push_back(f);
      next[static_cast<std::size_t>(last[static_cast<std::size_t>(f)])] = k;
      last[static_cast<std::size_t>(f)] = k;
    }
    auto original_of = [&](int entry) -> const std::string& { return picture.entries[static_cast<std::size_t>(entry)].original; };
    for (int f : tied) {
      std::vector<int> tie;
      for (int k = f; k >= 0; k = next[static_cast<std::size_t>(k)]) tie.push_back(predictions[static_cast<std::size_t>(k)].entry);
      // The tie's files are copies of each other when each is a copy of
      // the first: one comparison a file.
      bool same = true;
      for (std::size_t m = 1; same && m < tie.size(); ++m) same = LookSameContents(original_of(tie[0]), original_of(tie[m]));
      for (int k = f; k >= 0; k = next[static_cast<std::size_t>(k)]) {
        predictions[static_cast<std::size_t>(k)].fate = Fate::kTie;
        predictions[static_cast<std::size_t>(k)].tie = tie;
        predictions[static_cast<std::size_t>(k)].copy = same;
      }
    }
  }
  // Byte-identical copies of the file that holds the name.
  for (Prediction& p : predictions) {
    if (p.other >= 0 && (p.fate == Fate::kTakenBefore || p.fate == Fate::kTakenByRun || p.fate == Fate::kQueueTaken)) {
      p.copy = LookSameContents(picture.entries[static_cast<std::size_t>(p.entry)].original,
                                picture.entries[static_cast<std::size_t>(p.other)].original);
    }
  }
  std::sort(predictions.begin(), predictions.end(), [&](const Prediction& a, const Prediction& b) {
    return picture.entries[static_cast<std::size_t>(a.entry)].original < picture.entries[static_cast<std::size_t>(b.entry)].original;
  });
  return predictions;
}

void Write(TextChannel& console, std::string_view text) { Check(ChannelWrite(console, text)); }

// A name as a line shows it: control bytes as '?', the characters in code
// page 866 (WriteConsoleName).
void WriteName(TextChannel& console, std::string_view name) {
  if (!HoldsControlByte(name)) return WriteConsoleName(console, name);
  std::string shown(name);
  MaskControlBytes(shown);
  WriteConsoleName(console, shown);
}

void WriteNumber(TextChannel& console, long long n) { Write(console, std::to_string(n)); }

void WriteCount(TextChannel& console, std::string_view text, long long n) {
  Write(console, text);
  WriteNumber(console, n);
  Check(ChannelLineEnd(console));
}

// Counts for the summary.
struct Summary {
  long long renamed = 0, ties = 0, no_tags = 0, too_short = 0, taken = 0, refused = 0, tie_rest = 0,
            not_reached = 0, queue_taken = 0, not_found = 0, copies = 0, ends = 0, taken_away = 0;
  bool finish_shown = false;  // the run ends well: the finish's part was shown
  long long finish_renamed = 0, finish_copies = 0, finish_left = 0;
};

void WritePrediction(TextChannel& console, const Picture& picture, const Prediction& p, Summary& sum) {
  const auto& entries = picture.entries;
  WriteName(console, entries[static_cast<std::size_t>(p.entry)].original);
  Write(console, kSeparator);
  switch (p.fate) {
    case Fate::kNotReached:
      Write(console, kNotReached);
      ++sum.not_reached;
      break;
    case Fate::kTakenAway:
      Write(console, kTakenAway);
      ++sum.taken_away;
      break;
    case Fate::kNotFound: {
      const PictureEntry& e = entries[static_cast<std::size_t>(p.entry)];
      Write(console, e.kind == EntryKind::kDirectory && e.plain ? std::string_view(kNotFoundFolder)
                     : e.kind == EntryKind::kSpecial           ? std::string_view(kNotFoundSpecial)
                                                               : std::string_view(kNotFoundName));
      ++sum.not_found;
      break;
    }
    case Fate::kQueueTaken:
      Write(console, kQueueTaken);
      ++sum.queue_taken;
      break;
    case Fate::kRenamed:
      Write(console, kRenamedTo);
      WriteName(console, p.target);
      Write(console, kQuote);
      ++sum.renamed;
      break;
    case Fate::kTie:
      Write(console, kTieOneOf);
      for (std::size_t k = 0; k < p.tie.size(); ++k) {
        if (k > 0) Write(console, kListSeparator);
        WriteName(console, entries[static_cast<std::size_t>(p.tie[k])].original);
      }
      Write(console, kTieGets);
      WriteName(console, p.target);
      Write(console, kTieRest);
      if (p.tie.front() == p.entry) {
        ++sum.renamed;
        ++sum.ties;
      } else {
        ++sum.tie_rest;
      }
      break;
    case Fate::kNoTags:
      Write(console, kStayNoTags);
      ++sum.no_tags;
      break;
    case Fate::kShort:
      Write(console, kStayShort);
      ++sum.too_short;
      break;
    case Fate::kTakenBefore:
    case Fate::kTakenByRun:
      Write(console, kStayTakenBefore);
      WriteName(console, p.target);
      Write(console, p.fate == Fate::kTakenBefore ? std::string_view(kTakenBeforeBy) : std::string_view(kTakenByRunBy));
      WriteName(console, entries[static_cast<std::size_t>(p.other)].original);
      ++sum.taken;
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
      ++sum.refused;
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
      ++sum.ends;
      break;
  }
  if (p.copy) Write(console, p.fate == Fate::kTie ? std::string_view(kCopies) : std::string_view(kCopy));
  if (p.copy && !(p.fate == Fate::kTie && p.tie.front() == p.entry)) ++sum.copies;
  Check(ChannelLineEnd(console));
}

void WriteSummary(TextChannel& console, const Summary& sum) {
  WriteLine(console, kSummary);
  WriteCount(console, kSumRenamed, sum.renamed);
  if (sum.ties > 0) WriteCount(console, kSumTies, sum.ties);
  long long stay = sum.no_tags + sum.too_short + sum.taken + sum.refused + sum.tie_rest + sum.not_reached;
  WriteCount(console, kSumStay, stay);
  if (sum.no_tags > 0) WriteCount(console, kSumNoTags, sum.no_tags);
  if (sum.too_short > 0) WriteCount(console, kSumShort, sum.too_short);
  if (sum.taken > 0) WriteCount(console, kSumTaken, sum.taken);
  if (sum.refused > 0) WriteCount(console, kSumRefused, sum.refused);
  if (sum.tie_rest > 0) WriteCount(console, kSumTieRest, sum.tie_rest);
  if (sum.not_reached > 0) WriteCount(console, kSumNotReached, sum.not_reached);
  if (sum.queue_taken > 0) WriteCount(console, kSumQueueTaken, sum.queue_taken);
  if (sum.not_found > 0) WriteCount(console, kSumNotFound, sum.not_found);
  if (sum.taken_away > 0) WriteCount(console, kSumTakenAway, sum.taken_away);
  if (sum.copies > 0) WriteCount(console, kSumCopies, sum.copies);
  if (sum.ends > 0) WriteCount(console, kSumEnds, sum.ends);
  if (sum.finish_shown) {
    WriteCount(console, kSumFinishRenamed, sum.finish_renamed);
    if (sum.finish_copies > 0) WriteCount(console, kSumFinishCopies, sum.finish_copies);
    WriteCount(console, kSumFinishLeft, sum.finish_left);
  }
}

// The run over the picture: melotrim's own steps between its two waits,
// writing to channels that drop their bytes; the run's log is kept in
// `run_log`, for the finish's plan. A failure inside the picture
// (RunFailure) is the run's predicted end; the trace tells where. Returns
// true when the run would go to its end.
bool RunOverPicture(Picture& picture, std::string& run_log) {
  TextChannel console;
  console.handle = kDiscardHandle;
  TextChannel log;
  log.kept = &run_log;
  try {
    picture.phase = Phase::kStart;  // each pass's listing sets its phase
    OpenRunLog(log);
    RunBothPasses(console, log);
    return true;
  } catch (const RunFailure&) {
    return false;  // the predicted end of the run; the trace's last call says where
  }
}

// melotrim-finish's own pass over the picture as the run leaves it, with
// the plan of the run's log the run would write; its lines are dropped, its
// log kept in `finish_log` (which renamings were copies).
void FinishOverPicture(Picture& picture, const std::string& run_log, std::string& finish_log) {
  picture.phase = Phase::kFinish;
  TextChannel console;
  console.handle = kDiscardHandle;
  TextChannel log;
  log.handle = kDiscardHandle;
  log.kept = &finish_log;
  try {
    NameLookups lookups = StartNameLookups();
    UndoPlan plan = MakePlan(run_log, IsPlainName, lookups.fold);
    FinishOutput out{{console, log}};
    FinishPass(out, plan, lookups, FolderNameLimits());
    Check(ChannelWriteOut(log));
  } catch (const RunFailure&) {
    // The finish's own failures (a channel, its log) have no place here.
  }
}

// What melotrim-finish would do with one file the run leaves queued.
enum class FinishFate {
  kNamed,       // the name its tags give, numbered where it is taken
  kOriginal,    // the name it had before it was queued, numbered where it is taken
  kNotFound,    // left: no file stands at its name
  kDenied,      // left: read-only, or held
  kUnreadable,  // left: its head cannot be read
  kNoName,      // left: no name to give
  kRefused,     // left: the system would refuse the name it was to get
};

struct FinishPrediction {
  int entry = -1;
  FinishFate fate = FinishFate::kNoName;
  std::string name;     // the name it gets, or the one refused
  std::string copy_of;  // it is a byte-for-byte copy of the file at this plain name
};

// Whether `name` is `plain`, or `plain` with a number (NumberedName).
bool NamedAfter(std::string_view name, std::string_view plain) {
  if (plain.empty()) return false;
  if (name == plain) return true;
  std::size_t open = name.rfind(" (");
  std::size_t close = name.find(')', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  int number = 0;
  for (char c : name.substr(open + 2, close - open - 2)) {
    if (c < '0' || c > '9' || number > kLargestNumber) return false;
    number = number * 10 + (c - '0');
  }
  return number >= 2 && NumberedName(plain, number) == name;
}

// The finish's outcome for each file it met, from the picture's trace
// (and the queued name of each file it renamed) and its log.
std::vector<FinishPrediction> PredictFinish(const Picture& picture,
                                            const std::string& finish_log) {
  std::map<std::string_view, std::string_view> copy_of;  // a name given -> the plain name it is a copy of
  std::string_view rest = finish_log, line;
  bool ended = false;
  while (NextCrLfLine(rest, line, ended)) {
    FinishLine read = ReadFinishLine(line);
    if (read.kind == FinishLineKind::kRenaming && !read.copy_of.empty()) copy_of[read.target] = read.copy_of;
  }
  std::vector<FinishPrediction> predictions;
  std::vector<int> at(picture.entries.size(), -1);  // entry -> its prediction
  for (const TraceEvent& event : picture.trace) {
    if (event.phase != Phase::kFinish || event.entry < 0) continue;
    int& k = at[static_cast<std::size_t>(event.entry)];
    if (event.call == Call::kListed) {
      k = static_cast<int>(predictions.size());
      predictions.push_back({event.entry, FinishFate::kNoName, {}, {}});
      continue;
    }
    if (k < 0) continue;
    FinishPrediction& p = predictions[static_cast<std::size_t>(k)];
    switch (event.call) {
      case Call::kLogCreate:
      case Call::kTakenAway:
      case Call::kListed: break;
      case Call::kExists:
        if (!event.ok) p.fate = FinishFate::kNotFound;
        break;
      case Call::kHeadOpen:
        if (event.code != 0) p.fate = event.code == kAccessDenied ? FinishFate::kDenied : FinishFate::kUnreadable;
        break;
      case Call::kRename: {
        std::string_view given = TraceName(picture, event);
        p.name = given;
        if (!event.ok) {
          p.fate = FinishFate::kRefused;
          break;
        }
        std::string_view before = NameBeforeQueue(picture.finish_from.at(event.entry));
        bool tags = event.entry >= 0 && !NamedAfter(given, before);
        p.fate = tags ? FinishFate::kNamed : FinishFate::kOriginal;
        auto copy = copy_of.find(given);
        if (copy != copy_of.end()) p.copy_of = copy->second;
        break;
      }
    }
  }
  return predictions;
}

// The finish's part: a line for each file it would meet. A file of a tie
// (the run's listing order not known) may or may not be the one left
// queued: its line names every name the finish would give the tie's files.
void WriteFinish(TextChannel& console, const Picture& picture, const std::vector<Prediction>& run,
                 const std::vector<FinishPrediction>& finish, Summary& sum) {
  std::map<int, const std::vector<int>*> tie_of;  // entry -> the run's tie it is in
  for (const Prediction& p : run) {
    if (p.fate == Fate::kTie) tie_of[p.entry] = &p.tie;
  }
  std::map<int, const FinishPrediction*> by_entry;  // every file the finish meets, and every file of a tie
  for (const FinishPrediction& f : finish) by_entry[f.entry] = &f;
  for (const auto& [entry, tie] : tie_of) by_entry.emplace(entry, nullptr);
  WriteLine(console, kFinishPrompt);
  // Each file in the order of its name before the run, as the run's lines go.
  std::vector<int> entries;
  for (const auto& [entry, f] : by_entry) entries.push_back(entry);
  std::sort(entries.begin(), entries.end(), [&](int a, int b) {
    return picture.entries[static_cast<std::size_t>(a)].original < picture.entries[static_cast<std::size_t>(b)].original;
  });
  if (entries.empty()) WriteLine(console, kFinishNotRun);
  for (int entry : entries) {
    const FinishPrediction* f = by_entry[entry];
    WriteName(console, picture.entries[static_cast<std::size_t>(entry)].original);
    Write(console, kSeparator);
    auto tie = tie_of.find(entry);
    if (tie != tie_of.end()) {
      // Whichever of them stays queued gets what the finish gives there.
      Write(console, kFinishTie);
      bool first = true;
      for (int member : *tie->second) {
        auto g = by_entry.find(member);
        if (g == by_entry.end() || g->second == nullptr || g->second->name.empty()) continue;
        if (!first) Write(console, kListSeparator);
        first = false;
        Write(console, kQuote);
        WriteName(console, g->second->name);
        Write(console, kQuote);
      }
      Check(ChannelLineEnd(console));
      continue;
    }
    switch (f->fate) {
      case FinishFate::kNamed:
      case FinishFate::kOriginal:
        Write(console, f->fate == FinishFate::kNamed ? std::string_view(kRenamedTo) : std::string_view(kFinishOriginal));
        WriteName(console, f->name);
        Write(console, kQuote);
        if (!f->copy_of.empty()) {
          Write(console, kFinishCopyOf);
          WriteName(console, f->copy_of);
          Write(console, kFinishCopyEnd);
          ++sum.finish_copies;
        }
        ++sum.finish_renamed;
        break;
      case FinishFate::kNotFound: Write(console, kFinishLeftNotFound); ++sum.finish_left; break;
      case FinishFate::kDenied: Write(console, kFinishLeftDenied); ++sum.finish_left; break;
      case FinishFate::kUnreadable: Write(console, kFinishLeftUnreadable); ++sum.finish_left; break;
      case FinishFate::kNoName: Write(console, kFinishLeftNoName); ++sum.finish_left; break;
      case FinishFate::kRefused:
        Write(console, kFinishLeftRefused);
        WriteName(console, f->name);
        Write(console, kQuote);
        ++sum.finish_left;
        break;
    }
    Check(ChannelLineEnd(console));
  }
  // A tie's files count once each: the one the run names, the others the finish.
  for (const auto& [entry, tie] : tie_of) {
    auto f = by_entry.find(entry);
    if (f != by_entry.end() && f->second != nullptr) {
      if (f->second->fate == FinishFate::kNamed || f->second->fate == FinishFate::kOriginal) {
        ++sum.finish_renamed;
        if (!f->second->copy_of.empty()) ++sum.finish_copies;
      } else {
        ++sum.finish_left;
      }
    }
  }
}

void PreviewSteps(TextChannel& console, LineInput& input, TextChannel&) {
  WriteBanner(console, {kBanner1, kBanner2, kVersionLine, kBanner4, kAuthorLine, kEmailLine, kWebLine}, kPrompt);

  std::vector<LookedEntry> looked;
  (void)LookAtFolder(looked);  // a folder that cannot be listed is as good as empty: the passes find nothing
  Picture picture;
  StartPicture(picture, std::move(looked));
  picture.interrupted = LookAtInterruptedRename();
  std::vector<LookedEntry>().swap(looked);
  // Room for the run's log (two lines a file, each well under 128 bytes)
  // taken at once: pages the log never reaches are never touched, and the
  // log is not copied as it grows.
  std::string run_log;
  run_log.reserve(picture.entries.size() * 256);
  bool run_ends_well = RunOverPicture(picture, run_log);

  const TraceEvent& start = picture.trace.front();
  if (start.code != 0) {
    if (start.log_held) {
      WriteLine(console, kEndsAtStartHeld);
    } else {
      Write(console, kEndsAtStart);
      WriteNumber(console, start.code);
      Check(ChannelLineEnd(console));
    }
  } else {
    std::vector<Prediction> predictions = Predict(picture);
    Summary sum;
    if (predictions.empty()) WriteLine(console, kNone);
    for (const Prediction& p : predictions) WritePrediction(console, picture, p, sum);
    if (sum.ties > 0) WriteLine(console, kOrderUnknown);
    if (run_ends_well) {
      // The finish meets the folder as the run leaves it.
      std::string finish_log;
      FinishOverPicture(picture, run_log, finish_log);
      run_log = std::string();
      WriteFinish(console, picture, predictions, PredictFinish(picture, finish_log), sum);
      sum.finish_shown = true;
    }
    WriteSummary(console, sum);
  }
  WriteLine(console, kExit);
  Check(ReadLine(input));
}

}  // namespace

int RunPreviewProgram() { return RunWithFailurePath(PreviewSteps); }
