// What melotrim and then melotrim-finish would do in the working directory,
// foreseen from one read-only look at it and changing nothing: the passes'
// own code and the finish's own pass run over a picture of the folder
// (picture.h), then read off the picture's trace (run_prediction.h) and the
// finish's record (finish_forecast.h). melotrim-preview prints it line by
// line; melotrim-all shows each folder's counts (Tally) before its first
// Enter.
#pragma once

#include <vector>

#include "foresight/finish_forecast.h"
#include "foresight/picture.h"
#include "foresight/run_prediction.h"
#include "platform/services.h"

struct Foresight {
  Picture picture;
  // The run ends at its start: its log cannot be made (`log_held`: another
  // program holds it; else the system's `start_code`). Nothing below is set.
  bool ends_at_start = false;
  bool log_held = false;
  IoResult start_code = 0;
  std::vector<Prediction> run;  // PredictRun, the copies marked
  // The run goes to its end (no file ends it): the finish's forecast is known.
  bool finish_known = false;
  FinishForecasts finish;
};

// Looks at the working directory and foresees both programs there. A
// folder that cannot be listed is as good as empty. Throws RunFailure only
// where memory runs out.
void Foresee(Foresight& out);

// The counts of what is foreseen, one per kind of line.
struct Tally {
  long long renamed = 0, ties = 0, no_tags = 0, too_short = 0, taken = 0, refused = 0, tie_rest = 0,
            queue_taken = 0, not_found = 0, copies = 0, ends = 0, taken_away = 0;
  bool finish_known = false;  // the run ends well: the finish's part is known
  Range finish_renamed, finish_copies;
  long long finish_left = 0;
  long long finish_left_why[static_cast<int>(LeftReason::kRefused) + 1] = {};  // by LeftReason
};

Tally Count(const Foresight& seen);
