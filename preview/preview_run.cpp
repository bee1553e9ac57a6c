#include "preview/preview_run.h"

#include <string>
#include <vector>

#include "foresight/foresight.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "preview/preview_lines.h"
#include "preview/preview_texts.h"

namespace {

void PreviewSteps(TextChannel& console, LineInput& input, TextChannel&) {
  WriteBanner(console, {kBanner1, kBanner2, kVersionLine, kBanner4, kAuthorLine, kEmailLine, kWebLine}, kPrompt);

  Foresight seen;
  Foresee(seen);
  if (seen.ends_at_start) {
    WriteEndsAtStart(console, seen.log_held, seen.start_code);
  } else {
    Tally sum = Count(seen);
    WriteRun(console, seen.picture, seen.run, sum);
    if (seen.finish_known) WriteFinish(console, seen.picture, seen.finish);
    WriteSummary(console, sum);
  }
  WriteLine(console, kExit);
  Check(ReadLine(input));
}

}  // namespace

int RunPreviewProgram() { return RunWithFailurePath(PreviewSteps); }
