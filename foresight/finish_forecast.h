// What melotrim-finish would do with the files a run leaves queued, over
// every order the folder may list its names in: read from the finish's own
// record of one order over the picture (FinishOutcome, in the order its pass
// met the files), never from a second copy of its rules.
//
// Where the order decides: melotrim gives a song's plain name to whichever
// of its files it lists first, and the finish gives the numbers in the order
// it lists the rest. The finish gives every file that had a name of its song
// (plain or numbered) that very name back (a keeper), whatever the order; the
// other files of the song (newcomers) share the names left, and each of them
// may get any of those names in some order. A count that hangs on the order
// is a range: how many renames the finish makes (a file the run named may be
// taken back into the queue and named again), and how many copies it finds
// (a copy is found only where the file at the plain name stands when the copy
// is named).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "finish_pass/finish_lines.h"
#include "foresight/picture.h"
#include "foresight/run_prediction.h"

// A count: its least and its most over every order.
struct Range {
  long long low = 0, high = 0;
  bool Certain() const { return low == high; }
};

// What the finish would do with one file.
struct FinishForecast {
  int entry = -1;
  std::vector<std::string> names;  // every name it may end under, the plain one first; empty: left
  bool former = false;             // the one name is the name it had (its own, or numbered)
  LeftReason reason = LeftReason::kNotFound;  // left: why
  std::string refused;             // kRefused: the name the system would refuse
  std::string copy_of;             // certain: a byte-for-byte copy of the file at this plain name
};

struct FinishForecasts {
  // Every file the finish meets, and every file of a tie of the run, in
  // the order of their names before the run.
  std::vector<FinishForecast> files;
  Range renamed, copies;
  long long left = 0;
};

// Whether the files at two real names hold the same bytes.
using SameContents = std::function<bool(const std::string&, const std::string&)>;

// The forecast from the picture after the run and the finish over it, the
// run's predictions (PredictRun) and the finish's record of that order.
FinishForecasts ForecastFinish(const Picture& picture, const std::vector<Prediction>& run,
                               const std::vector<FinishOutcome>& outcomes, const SameContents& same);
