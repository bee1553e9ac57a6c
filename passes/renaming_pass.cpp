#include <string>

#include "passes/passes.h"
#include "frame/checked_lines.h"
#include "tags/scan_head.h"
#include "vocabulary/codepage.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"

using namespace run_texts;

namespace {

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
  ListedEntry entry;  // the queued file at hand
  ScanResult scan;
  unsigned char head[kHeadSize];  // not cleared between files: the scanner looks only at what the read delivered
  if (!ListFirst(listing, kQueueSuffix, entry)) {
    ReportOutcome(console, kRenameNoFiles, log, kRenameNoFilesLog);
    return;
  }
  do {
    const std::string& name = entry.name;
    ReportName(console, log, name);
    if (!entry.may_stand || !FileExists(name)) {
      ReportOutcome(console, kRenameNotFound, log, kRenameNotFoundLog);
      continue;
    }
    OpenedFile file;
    int read_count = 0;
    Check(HeadOpen(file, name));
    int read_code = HeadRead(file, head, kHeadSize, read_count);
    HeadClose(file);
    Check(read_code);

    ScanHead(head, read_count, scan);
    if (!scan.name_made) {
      ReportOutcome(console, kNoName, log, kNoNameLog);
    } else if (WindowsTakesTarget(scan.target_name) && RenameNoReplace(name, scan.target_name)) {
      ReportRename(console, kRenamed, log, kRenamedLog, scan.target_name, kRenamedLogEnd);
    } else {
      // A refused target may hold control bytes: in the log they are '?', so
      // that a CR LF from a file's tags cannot forge a line of the log.
      MaskControlBytes(scan.target_name);
      ReportRename(console, kRenameFailed, log, kRenameFailedLog, scan.target_name, kRenameFailedLogEnd);
    }
  } while (ListNext(listing, entry));
  ListClose(listing);
}
