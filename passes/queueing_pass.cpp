#include <string>

#include "passes/passes.h"
#include "frame/checked_lines.h"
#include "vocabulary/codepage.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

using namespace run_texts;

void QueueingPass(TextChannel& console, TextChannel& log) {
  DirListing listing;
  ListedEntry entry;        // the entry at hand
  std::string queued_name;  // its name with the queue suffix
  if (!ListFirst(listing, kMidSuffix, entry)) {
    ReportOutcome(console, kQueueNoFiles, log, kQueueNoFilesLog);
    return;
  }
  do {
    const std::string& name = entry.name;
    ReportName(console, log, name);
    if (!entry.may_stand || !FileExists(name)) {
      ReportOutcome(console, kQueueNotFound, log, kQueueNotFoundLog);
      continue;
    }
    queued_name.assign(name).append(kQueueSuffix);
    if (RenameNoReplace(name, queued_name)) {
      ReportOutcome(console, kQueued, log, kQueuedLog);
    } else {
      ReportOutcome(console, kQueueFailed, log, kQueueFailedLog);
    }
  } while (ListNext(listing, entry));
  ListClose(listing);
}
