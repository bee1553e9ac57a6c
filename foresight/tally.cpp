// The counts of a foresight, apart from its look, so that the preview's
// summary and the walk's look add up the same lines alike.
#include "foresight/foresight.h"

Tally Count(const Foresight& seen) {
  Tally sum;
  for (const Prediction& p : seen.run) {
    bool tie_first = p.fate == Fate::kTie && p.tie.front() == p.entry;
    switch (p.fate) {
      case Fate::kTakenAway: ++sum.taken_away; break;
      case Fate::kNotFound: ++sum.not_found; break;
      case Fate::kQueueTaken: ++sum.queue_taken; break;
      case Fate::kRenamed: ++sum.renamed; break;
      case Fate::kTie:
        if (tie_first) {
          ++sum.renamed;
          ++sum.ties;
        } else {
          ++sum.tie_rest;
        }
        break;
      case Fate::kNoTags: ++sum.no_tags; break;
      case Fate::kShort: ++sum.too_short; break;
      case Fate::kTakenBefore:
      case Fate::kTakenByRun: ++sum.taken; break;
      case Fate::kRefused: ++sum.refused; break;
      case Fate::kEndsHere: ++sum.ends; break;
    }
    if (p.copy && !tie_first) ++sum.copies;
  }
  if (seen.finish_known) {
    sum.finish_known = true;
    sum.finish_renamed = seen.finish.renamed;
    sum.finish_copies = seen.finish.copies;
    sum.finish_left = seen.finish.left;
    for (const FinishForecast& f : seen.finish.files) {
      if (f.names.empty()) ++sum.finish_left_why[static_cast<int>(f.reason)];
    }
  }
  return sum;
}
