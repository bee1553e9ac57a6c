#include "passes/passes.h"
#include "frame/checked_lines.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

void OpenRunLog(TextChannel& log) {
  Check(LogCreate(log, kLogName));
  SettleInterruptedRename();  // under the log's lock, before the first wait
  WriteLine(log, kLogHeader);
}

void RunBothPasses(TextChannel& console, TextChannel& log, PassStart starting) {
  if (starting != nullptr) starting(1);
  QueueingPass(console, log);
  WriteLine(log, kLogSecondPass);
  if (starting != nullptr) starting(2);
  RenamingPass(console, log);
  Check(LogClose(log));
}
