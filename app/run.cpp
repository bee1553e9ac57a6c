#include "app/run.h"

#include <string_view>

#include "passes/passes.h"
#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "vocabulary/codepage.h"
#include "vocabulary/run_texts.h"
#include "vocabulary/version.h"

using namespace run_texts;

namespace {

// The steps of the run, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void RunSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteBanner(console, {kRunBanner1, kRunBanner2, kVersionLine, kRunBanner4, kAuthorLine, kEmailLine, kWebLine}, kRunBanner9);

  OpenRunLog(log);
  Check(ReadLine(input));
  RunBothPasses(console, log);
  Check(ReadLine(input));
}

}  // namespace

int RunProgram() { return RunWithFailurePath(RunSteps); }
