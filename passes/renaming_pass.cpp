#include <string>

#include "passes/passes.h"
#include "platform/checked_lines.h"
#include "vocabulary/codepage.h"
#include "vocabulary/log_texts.h"
#include "vocabulary/names.h"
#include "tags/scan_head.h"

namespace {

// The console's texts; the log's are in vocabulary/log_texts.h.
constexpr auto kNotFound = Cp866(u8"файл не найден");
constexpr auto kNoName = Cp866(u8"ошибка получения имени!");
constexpr auto kRenamed = Cp866(u8"успешно переименован.");
constexpr auto kRenameFailed = Cp866(u8"не может быть переименован!");
constexpr auto kNoFiles = Cp866(u8"Файлы не найдены!");
static_assert(kNotFound.size == 14 && kNoName.size == 23 && kRenamed.size == 21);
static_assert(kRenameFailed.size == 27 && kNoFiles.size == 17);

// The head of the file at hand. Not cleared between files: the scanner looks
// only at what the read delivered.
unsigned char head[kHeadSize];

// The log line of a rename: the text, the target name between double
// quotation marks, and what follows the closing mark.
void ReportRename(TextChannel& console, std::string_view console_text, TextChannel& log,
                  std::string_view log_text, const std::string& target_name, std::string_view log_end) {
  Check(ChannelWrite(console, console_text));
  Check(ChannelLineEnd(console));
  Check(ChannelWrite(log, log_text));
  Check(ChannelWrite(log, target_name));
  Check(ChannelWrite(log, log_end));
  Check(ChannelLineEnd(log));
}

}  // namespace

void RenamingPass(TextChannel& console, TextChannel& log) {
  DirListing listing;
  std::string name;  // the queued file at hand
  ScanResult scan;
  if (!ListFirst(listing, kQueueSuffix, name)) {
    ReportOutcome(console, kNoFiles, log, kRenameNoFilesLog);
    return;
  }
  do {
    ReportName(console, log, name);
    if (!FileExists(name)) {
      ReportOutcome(console, kNotFound, log, kRenameNotFoundLog);
      continue;
    }
    HeadFile file;
    int read_count = 0;
    Check(HeadOpen(file, name));
    int read_code = HeadRead(file, head, kHeadSize, read_count);
    HeadClose(file);
    Check(read_code);

    ScanHead(head, read_count, scan);
    if (!scan.name_made) {
      ReportOutcome(console, kNoName, log, kNoNameLog);
    } else if (RenameNoReplace(name, scan.target_name)) {
      ReportRename(console, kRenamed, log, kRenamedLog, scan.target_name, kRenamedLogEnd);
    } else {
      ReportRename(console, kRenameFailed, log, kRenameFailedLog, scan.target_name, kRenameFailedLogEnd);
    }
  } while (ListNext(listing, name));
  ListClose(listing);
}
