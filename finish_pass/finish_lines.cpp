#include "finish_pass/finish_lines.h"


#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "finish_pass/finish_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/names.h"
#include "vocabulary/version.h"

using namespace finish_texts;

namespace {

// "Q: " on the log.
void WriteLogName(FinishOutput& out, const std::string& queued) {
  Check(ChannelWrite(out.log, queued));
  Check(ChannelWrite(out.log, kSeparator));
}

}  // namespace

void WriteFinishBanner(TextChannel& console) {
  WriteBanner(console, {kBanner1, kBanner2, kVersionLine, kBanner4, kBanner5, kBanner6, kBanner7}, kBanner9);
}

void WriteRunLogAnswer(TextChannel& console, RunLogAnswer answer) {
  switch (answer) {
    case RunLogAnswer::kMissing: WriteLine(console, kNoRunLog); break;
    case RunLogAnswer::kDirectory: WriteLine(console, kFolderRunLog); break;
    case RunLogAnswer::kHeld: WriteLine(console, kHeldRunLog); break;
    case RunLogAnswer::kEmpty:
    case RunLogAnswer::kNotALog:
    case RunLogAnswer::kLink:
    case RunLogAnswer::kTooLarge: WriteLine(console, kUnusableRunLog); break;
  }
}

void WriteFinishName(FinishOutput& out, const std::string& queued) {
  WriteConsoleName(out.console, queued);
  Check(ChannelWrite(out.console, kSeparator));
  Check(ChannelEndWrite(out.console));
}

void WriteLeft(FinishOutput& out, const std::string& queued, LeftReason reason, const std::string& name) {
  WriteLogName(out, queued);
  if (reason == LeftReason::kNotFound) {
    Write(out, kNotFound);
    EndLine(out);
    return;
  }
  Write(out, kLeft);
  switch (reason) {
    case LeftReason::kNotFound: break;  // above
    case LeftReason::kDenied: Write(out, kDenied); break;
    case LeftReason::kUnreadable: Write(out, kUnreadable); break;
    case LeftReason::kTooLong: Write(out, kTooLong); break;
    case LeftReason::kNoName: Write(out, kNoName); break;
    case LeftReason::kRefused:
      Write(out, kRefused);
      WriteBothName(out, name);
      WriteBoth(out, "\"");
      break;
  }
  EndLine(out);
}

void WriteRenaming(FinishOutput& out, const std::string& queued, const std::string& to, std::string_view copy_of) {
  WriteLogName(out, queued);
  Check(ChannelWrite(out.log, kRenamingLog));
  Check(ChannelWrite(out.log, to));
  if (!copy_of.empty()) {
    Check(ChannelWrite(out.log, kCopyLog));
    Check(ChannelWrite(out.log, copy_of));
  }
  Check(ChannelWrite(out.log, kRenamingEnd));
  Check(ChannelLineEnd(out.log));
  // On the disk before the rename: the undo then knows of every rename
  // made, also after a kill.
  Check(ChannelWriteOut(out.log));
}

void WriteNotRenamed(FinishOutput& out, const std::string& queued, const std::string& to) {
  WriteLogName(out, queued);
  Check(ChannelWrite(out.log, kNotRenamedLog));
  Check(ChannelWrite(out.log, to));
  Check(ChannelWrite(out.log, kNotRenamedEnd));
  Check(ChannelLineEnd(out.log));
}

void WriteRenamed(FinishOutput& out, const std::string& to, std::string_view copy_of) {
  Check(ChannelWrite(out.console, kRenamed));
  WriteConsoleName(out.console, to);
  if (!copy_of.empty()) {
    Check(ChannelWrite(out.console, kCopy));
    WriteConsoleName(out.console, copy_of);
  }
  Check(ChannelWrite(out.console, "\""));
  Check(ChannelLineEnd(out.console));
}

void WriteRequeueing(FinishOutput& out, const std::string& target, const std::string& queued) {
  WriteFinishName(out, target);
  WriteLogName(out, target);
  Check(ChannelWrite(out.log, kRequeueLog));
  Check(ChannelWrite(out.log, queued));
  Check(ChannelWrite(out.log, kRenamingEnd));
  Check(ChannelLineEnd(out.log));
  Check(ChannelWriteOut(out.log));  // on the disk before the rename, as a renaming line
}

void WriteRequeued(FinishOutput& out, const std::string& target, const std::string& queued, bool done) {
  if (!done) WriteNotRenamed(out, target, queued);
  Check(ChannelWrite(out.console, done ? kRequeued.view() : kNotRequeued.view()));
  WriteConsoleName(out.console, queued);
  Check(ChannelWrite(out.console, "\""));
  Check(ChannelLineEnd(out.console));
}

void WriteNoQueuedFiles(FinishOutput& out) { ReportOutcome(out.console, kNoFilesConsole, out.log, kNoFilesLog); }

void WriteFinishTotal(FinishOutput& out) {
  Write(out, kTotal);
  WriteNumber(out, out.renamed);
  Write(out, kTotalCopies);
  WriteNumber(out, out.copies);
  Write(out, kTotalLeft);
  WriteNumber(out, out.left);
  WriteBoth(out, ".");
  EndLine(out);
}
