// melotrim-preview's lines on the console (code page 866): a line for
// each file the run meets, then a line for each file the finish meets,
// then the summary. Each write is checked; a failure ends the preview
// (frame/failure_path.h).
#pragma once

#include <vector>

#include "platform/services.h"
#include "preview/finish_forecast.h"
#include "preview/picture.h"
#include "preview/run_prediction.h"

// Counts for the summary, as the lines add them up.
struct Summary {
  long long renamed = 0, ties = 0, no_tags = 0, too_short = 0, taken = 0, refused = 0, tie_rest = 0,
            queue_taken = 0, not_found = 0, copies = 0, ends = 0, taken_away = 0;
  bool finish_shown = false;  // the run ends well: the finish's part was shown
  Range finish_renamed, finish_copies;
  long long finish_left = 0;
};

// The run's part: a line for each file (PredictRun's order). `ends`: how
// many files would end the run (RunEnds); with one or more, every file
// that the run would name is named only where the run reaches it.
void WriteRun(TextChannel& console, const Picture& picture, const std::vector<Prediction>& predictions, int ends,
              Summary& sum);

// The finish's part: a line for each file of the forecast.
void WriteFinish(TextChannel& console, const Picture& picture, const FinishForecasts& finish, Summary& sum);

void WriteSummary(TextChannel& console, const Summary& sum);

// The run ends at its start: its log cannot be made (`held`: another
// program holds it; else the system's `code`).
void WriteEndsAtStart(TextChannel& console, bool held, IoResult code);
