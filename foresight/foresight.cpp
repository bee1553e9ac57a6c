#include "foresight/foresight.h"

#include <string>
#include <utility>

#include "finish_pass/finish_pass.h"
#include "frame/failure_path.h"
#include "passes/passes.h"
#include "platform/look.h"
#include "runlog/plan.h"

namespace {

// The run over the picture: melotrim's own steps between its two waits,
// writing to channels that drop their bytes; the run's log is kept in
// `run_log`, for the finish's plan. A failure inside the picture
// (RunFailure) is the run's end at its start (its log); the picture goes
// past every file that would end it later (picture.h).
void RunOverPicture(Picture& picture, std::string& run_log) {
  TextChannel console;
  console.handle = kDiscardHandle;
  TextChannel log;
  log.kept = &run_log;
  try {
    picture.phase = Phase::kStart;
    OpenRunLog(log);
    RunBothPasses(console, log, PicturePassStarts);
  } catch (const RunFailure&) {
    // The trace's first event says why.
  }
}

// melotrim-finish's own pass over the picture as the run leaves it, with
// the plan of the run's log the run would write; its lines are dropped,
// what it decided for each file is its record in `outcomes`.
void FinishOverPicture(Picture& picture, const std::string& run_log, std::vector<FinishOutcome>& outcomes) {
  picture.phase = Phase::kFinish;
  TextChannel console;
  console.handle = kDiscardHandle;
  TextChannel log;
  log.handle = kDiscardHandle;
  try {
    NameLookups lookups = StartNameLookups();
    UndoPlan plan = MakePlan(run_log, IsPlainName, lookups.fold);
    FinishOutput out{{console, log}};
    out.outcomes = &outcomes;
    out.same_bytes = [&picture](const std::string& a, const std::string& b) { return SameFilesNow(picture, a, b); };
    FinishPass(out, plan, lookups, FolderNameLimits());
  } catch (const RunFailure&) {
    // The finish's own failures (a channel, its log) have no place here.
  }
}

}  // namespace

void Foresee(Foresight& out) {
  Picture& picture = out.picture;
  KeepFreedMemory();
  std::vector<LookedEntry> looked;
  (void)LookAtFolder(looked);  // a folder that cannot be listed is as good as empty: the passes find nothing
  StartPicture(picture, std::move(looked));
  picture.interrupted = LookAtInterruptedRename();
  std::vector<LookedEntry>().swap(looked);
  // Room for the run's log (two lines a file, each well under 128 bytes)
  // taken at once: pages the log never reaches are never touched, and the
  // log is not copied as it grows.
  std::string run_log;
  run_log.reserve(picture.entries.size() * 256);
  RunOverPicture(picture, run_log);

  const TraceEvent& start = picture.trace.front();
  if (start.code != 0) {
    out.ends_at_start = true;
    out.log_held = start.log_held;
    out.start_code = start.code;
    return;
  }
  // The predictions are read off the trace first; the trace's room is then
  // given back, for the finish's plan to take. The finish's pass leaves no
  // trace and keeps no name: the predictions' views of the trace's names
  // stay as they are.
  out.finish_known = !RunEndsInTrace(picture);
  out.run = PredictRun(picture);
  std::vector<TraceEvent>().swap(picture.trace);
  // The finish meets the folder as the run leaves it, where the run goes
  // to its end.
  std::vector<FinishOutcome> outcomes;
  if (out.finish_known) FinishOverPicture(picture, run_log, outcomes);
  std::string().swap(run_log);  // its memory given back (an assignment keeps it)
  // The copies and the forecast ask about the files the finish's pass
  // compared: the picture answers from what it found (SameFiles).
  auto same = [&picture](const std::string& a, const std::string& b) { return SameFiles(picture, a, b); };
  MarkCopies(picture, out.run, same);
  if (out.finish_known) out.finish = ForecastFinish(picture, out.run, outcomes, same);
}
