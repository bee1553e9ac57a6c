#include "foresight/run_prediction.h"

#include <algorithm>

#include "vocabulary/name_index.h"
#include "vocabulary/names.h"

namespace {

// What the trace says of each entry, in the program's two passes (what
// their listings and existence tests met is on the entry: PictureEntry::met).
// The events are places in the trace (-1: none), so that a record takes 16
// bytes.
struct Seen {
  bool taken_away = false;
  int queue_rename = -1;
  int head = -1;
  int rename = -1;
};

std::vector<Seen> SeenInTrace(const Picture& picture) {
  std::vector<Seen> seen(picture.entries.size());
  for (int at = 0; at < static_cast<int>(picture.trace.size()); ++at) {
    const TraceEvent& event = picture.trace[static_cast<std::size_t>(at)];
    if (event.entry < 0) continue;
    Seen& s = seen[static_cast<std::size_t>(event.entry)];
    bool queueing = event.phase == Phase::kQueueing;
    switch (event.call) {
      case Call::kLogCreate: break;
      case Call::kTakenAway: s.taken_away = true; break;
      case Call::kHeadOpen: s.head = at; break;
      case Call::kRename: (queueing ? s.queue_rename : s.rename) = at; break;
    }
  }
  return seen;
}

// The fate of one entry from what the trace says of it.
Prediction PredictOne(const Picture& picture, int i, const Seen& s) {
  auto event_at = [&](int at) -> const TraceEvent* {
    return at < 0 ? nullptr : &picture.trace[static_cast<std::size_t>(at)];
  };
  const PictureEntry& entry = picture.entries[static_cast<std::size_t>(i)];
  bool mid = EndsWithIgnoringCase(entry.original, kMidSuffix);
  auto met = [&](unsigned char both) { return (entry.met & both) == both; };
  const TraceEvent* queue_rename = event_at(s.queue_rename);
  const TraceEvent* head = event_at(s.head);
  const TraceEvent* rename = event_at(s.rename);
  Prediction p;
  p.entry = i;
  if (s.taken_away) {
    p.fate = Fate::kTakenAway;
  } else if (mid && !met(kQueueListed | kQueueExists)) {
    p.fate = Fate::kNotFound;
  } else if (mid && (queue_rename == nullptr || !queue_rename->ok)) {
    p.fate = Fate::kQueueTaken;
    if (queue_rename != nullptr) p.other = queue_rename->other;
  } else if (!met(kRenameListed | kRenameExists) || head == nullptr) {
    p.fate = Fate::kNotFound;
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
    p.fate = rename->ok                               ? Fate::kRenamed
             : rename->refusal != NameRefusal::kNone ? Fate::kRefused
             : rename->other_made_by_run             ? Fate::kTakenByRun
                                                     : Fate::kTakenBefore;
  }
  return p;
}

// The folder's order is not known in advance (NativeListFirst), so which
// of the files that claim one free name gets it is not known either: the
// claimants of each name the run gives become a tie.
void MarkTies(const Picture& picture, std::vector<Prediction>& predictions) {
  // The claimants of each name in the order of the predictions: the first
  // found by the name, each later one chained after the one before.
  auto target_of = [&](int k) { return predictions[static_cast<std::size_t>(k)].target; };
  NameIndex first(picture.fold);
  first.Reserve(predictions.size());
  std::vector<int> next(predictions.size(), -1), last(predictions.size(), -1);
  std::vector<int> tied;  // the first claimant of each name claimed twice or more
  ForEachHashed(first, predictions.size(), [&](std::size_t k) { return predictions[k].target; },
                [&](std::size_t at, std::uint32_t hash) {
                  int k = static_cast<int>(at);
                  const Prediction& p = predictions[at];
                  // A name taken by the run was given by the renaming pass:
                  // queued names end in "._mlt_", targets in ".mid".
                  if (p.fate != Fate::kRenamed && p.fate != Fate::kTakenByRun) return;
                  if (first.Add(k, p.target, hash, target_of)) {
                    last[at] = k;
                    return;
                  }
                  int f = first.Find(p.target, hash, target_of);
                  if (last[static_cast<std::size_t>(f)] == f) tied.push_back(f);
                  next[static_cast<std::size_t>(last[static_cast<std::size_t>(f)])] = k;
                  last[static_cast<std::size_t>(f)] = k;
                });
  for (int f : tied) {
    std::vector<int> tie;
    for (int k = f; k >= 0; k = next[static_cast<std::size_t>(k)]) tie.push_back(predictions[static_cast<std::size_t>(k)].entry);
    // Named in the order of their names before the run, as the lines go.
    std::sort(tie.begin(), tie.end(), [&](int a, int b) {
      return picture.entries[static_cast<std::size_t>(a)].original < picture.entries[static_cast<std::size_t>(b)].original;
    });
    for (int k = f; k >= 0; k = next[static_cast<std::size_t>(k)]) {
      predictions[static_cast<std::size_t>(k)].fate = Fate::kTie;
      predictions[static_cast<std::size_t>(k)].tie = tie;
    }
  }
}

}  // namespace

std::vector<Prediction> PredictRun(const Picture& picture) {
  std::vector<Seen> seen = SeenInTrace(picture);
  std::vector<Prediction> predictions;
  predictions.reserve(picture.entries.size());  // pages never reached are never touched
  for (int i = 0; i < static_cast<int>(picture.entries.size()); ++i) {
    const std::string& original = picture.entries[static_cast<std::size_t>(i)].original;
    if (!EndsWithIgnoringCase(original, kMidSuffix) && !EndsWithIgnoringCase(original, kQueueSuffix)) continue;
    predictions.push_back(PredictOne(picture, i, seen[static_cast<std::size_t>(i)]));
  }
  MarkTies(picture, predictions);
  std::sort(predictions.begin(), predictions.end(), [&](const Prediction& a, const Prediction& b) {
    return picture.entries[static_cast<std::size_t>(a.entry)].original <
           picture.entries[static_cast<std::size_t>(b.entry)].original;
  });
  return predictions;
}

int RunEnds(const std::vector<Prediction>& predictions) {
  return static_cast<int>(std::count_if(predictions.begin(), predictions.end(),
                                        [](const Prediction& p) { return p.fate == Fate::kEndsHere; }));
}

bool RunEndsInTrace(const Picture& picture) {
  return std::any_of(picture.trace.begin(), picture.trace.end(), [](const TraceEvent& event) {
    return event.phase == Phase::kRenaming && event.call == Call::kHeadOpen && event.code != 0;
  });
}
