#include "runlog/plan.h"

#include <algorithm>
#include <utility>

#include "runlog/log_reader.h"
#include "vocabulary/crlf_lines.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/names.h"

namespace {

// Notes a line that gives no step, joined to the note before when that one
// is for the line before, for the same reason.
void AddNote(std::vector<LineNote>& notes, int line, SkipReason reason) {
  if (!notes.empty()) {
    LineNote& last = notes.back();
    if (last.reason == reason && last.line + last.count == line) {
      ++last.count;
      return;
    }
  }
  notes.push_back({line, reason});
}

// A renaming line, before it is joined to its file.
struct Renaming {
  std::string_view queued;
  std::string_view target;
  int line;
  bool refused;   // a name the undo does not touch
  bool repeated;  // an earlier line took its file or its target; starts as `refused`, so
                  // that a refused line takes no part in the repeat marking
};

// Marks as repeated every entry but the first (by line) that shares `key`.
// `seen` is scratch room, emptied first (its slots' pages stay mapped from
// one call to the next).
template <typename Item, typename Key>
void MarkRepeats(std::vector<Item>& items, Key key, bool Item::*repeated, NameIndex& seen) {
  seen.Clear();
  seen.Reserve(items.size());
  auto name_of = [&](int i) { return key(items[static_cast<std::size_t>(i)]); };
  ForEachHashed(seen, items.size(), [&](std::size_t i) { return key(items[i]); },
                [&](std::size_t i, std::uint32_t hash) {
                  if (!(items[i].*repeated) && !seen.Add(static_cast<int>(i), key(items[i]), hash, name_of)) {
                    items[i].*repeated = true;
                  }
                });
}

// Whether the undo may touch a name the logs give: a plain name of this
// folder (the platform's test) that is none of the names the programs keep
// for their own files, which a hand-edited log could otherwise hand over.
bool MayTouch(NameTest plain_name, std::string_view name) { return plain_name(name) && !IsKeptName(name); }

// A file's names, as the plan's indexes ask for them by the file's number.
auto OriginalOf(const UndoPlan& plan) {
  return [&plan](int f) { return plan.files[static_cast<std::size_t>(f)].original; };
}
auto TargetOf(const UndoPlan& plan) {
  return [&plan](int f) { return plan.files[static_cast<std::size_t>(f)].target; };
}

}  // namespace

const UndoFile* UndoPlan::FileWithOriginal(std::string_view name) const {
  int i = by_original.Find(name, OriginalOf(*this));
  return i < 0 ? nullptr : &files[static_cast<std::size_t>(i)];
}

const UndoFile* UndoPlan::FileWithTarget(std::string_view name) const {
  int i = by_target.Find(name, TargetOf(*this));
  return i < 0 ? nullptr : &files[static_cast<std::size_t>(i)];
}

void QueuedName(const UndoFile& file, std::string& name) {
  if (!file.queued.empty()) {
    name.assign(file.queued);
  } else {
    name.assign(file.original).append(kQueueSuffix);
  }
}

namespace {

// A queueing line, before it becomes a file.
struct Queueing {
  std::string_view original;
  int line;
  bool repeated;
};

// The log's lines that give steps, in the order the run wrote them (the
// queueing pass, the line that starts the renaming pass, the renaming
// pass); every other line becomes a note.
struct LogSteps {
  std::vector<Queueing> queueings;
  std::vector<Renaming> renamings;
};

LogSteps ReadSteps(std::string_view log, NameTest plain_name, std::vector<LineNote>& notes) {
  LogSteps steps;
  // Room for every line at once: the steps are not copied as they grow.
  std::size_t lines_in_log = 1;
  for (std::size_t at = log.find('\n'); at != std::string_view::npos; at = log.find('\n', at + 1)) ++lines_in_log;
  steps.queueings.reserve(lines_in_log);
  steps.renamings.reserve(lines_in_log);
  bool renaming_pass = false;
  LogLines lines(log);
  std::string_view text;
  int number = 0;
  bool whole = false;
  while (lines.Next(text, number, whole)) {
    LogLine line = whole ? ReadLogLine(text) : LogLine{};
    bool in_place = true;
    switch (line.kind) {
      case LineKind::kSecondPass:
        in_place = !renaming_pass;
        renaming_pass = true;
        break;
      case LineKind::kQueueUnchanged: in_place = !renaming_pass; break;
      case LineKind::kRenameUnchanged: in_place = renaming_pass; break;
      case LineKind::kQueued:
        in_place = !renaming_pass;
        if (!in_place) break;
        if (EndsWithIgnoringCase(line.name, kMidSuffix) && MayTouch(plain_name, line.name)) {
          steps.queueings.push_back({line.name, number, false});
        } else {
          AddNote(notes, number, SkipReason::kRefused);
        }
        break;
      case LineKind::kRenamed: {
        in_place = renaming_pass;
        if (!in_place) break;
        bool refused = !EndsWithIgnoringCase(line.name, kQueueSuffix) ||
                       !EndsWithIgnoringCase(line.target, kMidSuffix) || !MayTouch(plain_name, line.name) ||
                       !MayTouch(plain_name, line.target);
        steps.renamings.push_back({line.name, line.target, number, refused, refused});
        if (refused) AddNote(notes, number, SkipReason::kRefused);
        break;
      }
      case LineKind::kUnknown: in_place = false; break;
    }
    if (!in_place) AddNote(notes, number, SkipReason::kUnreadable);
  }
  return steps;
}

// One file per original name: a later queueing of the same name repeats.
void AddQueuedFiles(UndoPlan& plan, std::vector<Queueing>& queueings) {
  NameIndex seen(plan.fold);
  MarkRepeats(queueings, [](const Queueing& q) { return q.original; }, &Queueing::repeated, seen);
  plan.files.reserve(queueings.size());
  for (const Queueing& q : queueings) {
    if (q.repeated) {
      plan.notes.push_back({q.line, SkipReason::kRepeated});
      continue;
    }
    UndoFile file;
    file.original = q.original;
    file.queue_line = q.line;
    plan.files.push_back(file);
  }
  if (plan.files.size() == queueings.size()) {
    // No queueing repeated another: each file is its queueing, and the
    // index of the repeats finds every file by its original already.
    plan.by_original = std::move(seen);
    return;
  }
  plan.by_original = NameIndex(plan.fold);
  plan.by_original.Reserve(plan.files.size());
  ForEachHashed(plan.by_original, plan.files.size(), [&](std::size_t i) { return plan.files[i].original; },
                [&](std::size_t i, std::uint32_t hash) {
                  plan.by_original.Add(static_cast<int>(i), plan.files[i].original, hash, OriginalOf(plan));
                });
}

// The index of the file a queued name belongs to, when this run queued it
// (the queueing pass appended the suffix as it is written, in small
// letters); -1 for a file that an earlier run left queued.
// The original of a name this run queued: the name without the suffix the
// queueing pass appended, as it is written, in small letters; empty for
// any other name.
std::string_view OriginalQueued(std::string_view queued) {
  constexpr std::string_view suffix = kQueueSuffix;
  if (queued.size() <= suffix.size() || !EndsWith(queued, suffix)) return {};
  return queued.substr(0, queued.size() - suffix.size());
}

// The index of the file a queued name belongs to, when this run queued it;
// -1 for a file that an earlier run left queued. `hash`: the original's
// hash in the plan's index of originals.
std::int64_t QueuedByThisRun(const UndoPlan& plan, std::string_view queued, std::uint32_t hash) {
  std::string_view original = OriginalQueued(queued);
  if (original.empty()) return -1;
  return plan.by_original.Find(original, hash, OriginalOf(plan));
}

std::int64_t QueuedByThisRun(const UndoPlan& plan, std::string_view queued) {
  return QueuedByThisRun(plan, queued, plan.by_original.Hash(OriginalQueued(queued)));
}

// One renaming per queued name and one per target: a second would take a
// file or a name that the first already took. Each renaming joins the file
// this run queued under its queued name, or becomes a file of its own.
void AddRenamedFiles(UndoPlan& plan, std::vector<Renaming>& renamings) {
  NameIndex seen(plan.fold);
  MarkRepeats(renamings, [](const Renaming& r) { return r.queued; }, &Renaming::repeated, seen);
  MarkRepeats(renamings, [](const Renaming& r) { return r.target; }, &Renaming::repeated, seen);
  std::vector<std::int64_t> owner(renamings.size());
  std::size_t queued_before = 0;  // files that only a renaming line names
  ForEachHashed(plan.by_original, renamings.size(), [&](std::size_t i) { return OriginalQueued(renamings[i].queued); },
                [&](std::size_t i, std::uint32_t hash) {
                  owner[i] = QueuedByThisRun(plan, renamings[i].queued, hash);
                  if (!renamings[i].repeated && owner[i] < 0) ++queued_before;
                });
  plan.files.reserve(plan.files.size() + queued_before);
  plan.renamed.reserve(renamings.size());
  for (std::size_t i = 0; i < renamings.size(); ++i) {
    const Renaming& r = renamings[i];
    if (r.refused) {
      // The file went to a name the undo does not touch: it stays there,
      // and its queueing gives no step either.
      if (owner[i] >= 0) plan.files[static_cast<std::size_t>(owner[i])].blocked = true;
      continue;
    }
    if (r.repeated) {
      plan.notes.push_back({r.line, SkipReason::kRepeated});
      continue;
    }
    if (owner[i] < 0) {
      owner[i] = static_cast<std::int64_t>(plan.files.size());
      plan.files.emplace_back();
    }
    UndoFile& file = plan.files[static_cast<std::size_t>(owner[i])];
    file.queued = r.queued;
    file.target = r.target;
    file.rename_line = r.line;
    plan.renamed.push_back(static_cast<std::uint32_t>(owner[i]));
  }
  // Each target once: the plan's targets repeat no other.
  plan.by_target = NameIndex(plan.fold);
  plan.by_target.Reserve(plan.renamed.size());
  auto target_at = [&](std::size_t k) { return plan.files[plan.renamed[k]].target; };
  ForEachHashed(plan.by_target, plan.renamed.size(), target_at, [&](std::size_t k, std::uint32_t hash) {
    plan.by_target.Add(static_cast<int>(plan.renamed[k]), target_at(k), hash, TargetOf(plan));
  });
}

}  // namespace

UndoPlan MakePlan(std::string_view log, NameTest plain_name, const NameFold& fold) {
  UndoPlan plan;
  plan.fold = fold;
  LogSteps steps = ReadSteps(log, plain_name, plan.notes);
  AddQueuedFiles(plan, steps.queueings);
  AddRenamedFiles(plan, steps.renamings);
  std::stable_sort(plan.notes.begin(), plan.notes.end(),
                   [](const LineNote& a, const LineNote& b) { return a.line < b.line; });
  return plan;
}

namespace {

// A renaming line of the finish's log.
struct FinishRenaming {
  std::string_view queued;  // a requeue: the name the file leaves
  std::string_view target;  // a requeue: its queued name
  int line;
  bool live;     // no "не переименован" line took it back
  bool requeue;  // a «возвращается в очередь» line
};

// The finish log's renamings that stand, in line order: every one that no
// failure line followed, the last one from each queued name and to each
// name. A standing renaming whose names the undo may not touch gives no
// step: its line goes to `refused`.
std::vector<FinishRenaming> StandingRenamings(std::string_view log, NameTest plain_name, const NameFold& fold,
                                              std::vector<int>& refused) {
  std::vector<FinishRenaming> renamings;
  std::string_view rest = log, text;
  int number = 0;
  bool ended = false;
  while (NextCrLfLine(rest, text, ended)) {
    if (!ended) break;  // a last line cut short gave no rename: it is written out before
    ++number;
    FinishLine line = ReadFinishLine(text);
    if (line.kind == FinishLineKind::kRenaming || line.kind == FinishLineKind::kRequeue) {
      renamings.push_back({line.queued, line.target, number, true, line.kind == FinishLineKind::kRequeue});
    } else if (line.kind == FinishLineKind::kNotRenamed) {
      for (auto it = renamings.rbegin(); it != renamings.rend(); ++it) {
        if (it->live && it->queued == line.queued && it->target == line.target) {
          it->live = false;
          break;
        }
      }
    }
  }
  NameIndex queued_seen(fold), target_seen(fold);
  queued_seen.Reserve(renamings.size());
  target_seen.Reserve(renamings.size());
  auto queued_of = [&](int i) { return renamings[static_cast<std::size_t>(i)].queued; };
  auto target_of = [&](int i) { return renamings[static_cast<std::size_t>(i)].target; };
  std::vector<FinishRenaming> standing;
  for (int i = static_cast<int>(renamings.size()) - 1; i >= 0; --i) {
    const FinishRenaming& r = renamings[static_cast<std::size_t>(i)];
    if (!r.live) continue;
    bool queued_new = queued_seen.Add(i, r.queued, queued_of);
    bool target_new = target_seen.Add(i, r.target, target_of);
    if (!queued_new || !target_new) continue;
    std::string_view queued = r.requeue ? r.target : r.queued;  // the name that must be a queued one
    if (!EndsWithIgnoringCase(queued, kQueueSuffix) || !MayTouch(plain_name, r.queued) ||
        !MayTouch(plain_name, r.target)) {
      refused.push_back(r.line);
      continue;
    }
    standing.push_back(r);
  }
  std::reverse(standing.begin(), standing.end());
  std::reverse(refused.begin(), refused.end());
  return standing;
}

}  // namespace

int AddFinishSteps(UndoPlan& plan, std::string_view finish_log, NameTest plain_name) {
  std::vector<FinishRenaming> standing = StandingRenamings(finish_log, plain_name, plan.fold, plan.finish_refused);
  // The queued names the run renamed from: a file there now is another file.
  // A file the run renamed has its queued name from its renaming line.
  auto queued_of = [&](int i) { return plan.files[static_cast<std::size_t>(i)].queued; };
  NameIndex run_queued(plan.fold);
  run_queued.Reserve(plan.renamed.size());
  for (std::uint32_t index : plan.renamed) run_queued.Add(static_cast<int>(index), plan.files[index].queued, queued_of);
  std::vector<std::uint32_t> added;
  for (const FinishRenaming& r : standing) {
    if (r.requeue) {
      // A file of the run, from its target back to the queued name it had.
      int at = plan.by_target.Find(r.queued, TargetOf(plan));
      if (at < 0) continue;
      UndoFile& file = plan.files[static_cast<std::size_t>(at)];
      if (!file.by_finish && !file.blocked && file.queued == r.target) file.requeued = true;
      continue;
    }
    bool given_again = false;  // a target of the run that its holder left for the queue
    if (int at = plan.by_target.Find(r.target, TargetOf(plan)); at >= 0) {
      UndoFile& holder = plan.files[static_cast<std::size_t>(at)];
      if (!holder.requeued) continue;
      holder.given_back = true;
      // Given back to the file whose original it is: that file's way back
      // ends at its original, which is this name, so it needs no step.
      const UndoFile* owner = plan.FileWithOriginal(r.target);
      if (owner != nullptr && QueuedByThisRun(plan, r.queued) == owner - plan.files.data()) continue;
      given_again = true;  // a step of its own, below
    }
    if (std::int64_t from = run_queued.Find(r.queued, queued_of); from >= 0) {
      // From the queued name of a file the run renamed: only a file the
      // finish took back into the queue is there, and it gets one name.
      UndoFile& file = plan.files[static_cast<std::size_t>(from)];
      if (file.requeued && file.after.empty()) {
        file.after = r.target;
        file.after_line = r.line;
      }
      continue;
    }
    std::int64_t owner = QueuedByThisRun(plan, r.queued);
    if (owner >= 0) {
      UndoFile& file = plan.files[static_cast<std::size_t>(owner)];
      if (file.blocked || !file.target.empty()) continue;
    } else {
      owner = static_cast<std::int64_t>(plan.files.size());
      plan.files.emplace_back();
    }
    UndoFile& file = plan.files[static_cast<std::size_t>(owner)];
    file.queued = r.queued;
    file.target = r.target;
    file.rename_line = r.line;
    file.by_finish = true;
    file.target_given_again = given_again;
    added.push_back(static_cast<std::uint32_t>(owner));
  }
  plan.renamed.insert(plan.renamed.begin(), added.begin(), added.end());
  // A target given again stays found as the run's holder's: the index
  // holds each name once.
  for (std::uint32_t i : added) {
    if (!plan.files[i].target_given_again) plan.by_target.Add(static_cast<int>(i), plan.files[i].target, TargetOf(plan));
  }
  return static_cast<int>(added.size());
}
