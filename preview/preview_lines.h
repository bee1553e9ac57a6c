// melotrim-preview's lines on the console (code page 866): a line for
// each file the run meets, then a line for each file the finish meets,
// then the summary. Each write is checked; a failure ends the preview
// (frame/failure_path.h).
#pragma once

#include <vector>

#include "foresight/foresight.h"
#include "platform/services.h"

// The run's part: a line for each file (PredictRun's order). With one
// file or more that would end the run (`sum.ends`), every file that the
// run would name is named only where the run reaches it.
void WriteRun(TextChannel& console, const Picture& picture, const std::vector<Prediction>& predictions,
              const Tally& sum);

// The finish's part: a line for each file of the forecast.
void WriteFinish(TextChannel& console, const Picture& picture, const FinishForecasts& finish);

void WriteSummary(TextChannel& console, const Tally& sum);

// The run ends at its start: its log cannot be made (`held`: another
// program holds it; else the system's `code`).
void WriteEndsAtStart(TextChannel& console, bool held, IoResult code);
