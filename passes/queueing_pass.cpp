#include <string>

#include "passes/passes.h"
#include "platform/checked_lines.h"
#include "vocabulary/codepage.h"
#include "vocabulary/log_texts.h"
#include "vocabulary/names.h"

namespace {

// The console's texts; the log's are in vocabulary/log_texts.h.
constexpr auto kNotFound = Cp866(u8" Файл не найден");
constexpr auto kQueued = Cp866(u8"Добавлен в очередь");
constexpr auto kRenameFailed = Cp866(u8"Ошибка переименовывания\u00A0!");
constexpr auto kNoFiles = Cp866(u8"Файлы не найдены!");
static_assert(kNotFound.size == 15 && kQueued.size == 18 && kRenameFailed.size == 25 && kNoFiles.size == 17);

}  // namespace

void QueueingPass(TextChannel& console, TextChannel& log) {
  DirListing listing;
  ListedEntry entry;        // the entry at hand
  std::string queued_name;  // its name with the queue suffix
  if (!ListFirst(listing, kMidSuffix, entry)) {
    ReportOutcome(console, kNoFiles, log, kQueueNoFilesLog);
    return;
  }
  do {
    const std::string& name = entry.name;
    ReportName(console, log, name);
    if (!entry.may_stand || !FileExists(name)) {
      ReportOutcome(console, kNotFound, log, kQueueNotFoundLog);
      continue;
    }
    queued_name.assign(name).append(kQueueSuffix);
    if (RenameNoReplace(name, queued_name)) {
      ReportOutcome(console, kQueued, log, kQueuedLog);
    } else {
      ReportOutcome(console, kRenameFailed, log, kQueueFailedLog);
    }
  } while (ListNext(listing, entry));
  ListClose(listing);
}
