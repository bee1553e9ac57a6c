#include "undo/undo_lines.h"

#include <string_view>

#include "frame/checked_lines.h"
#include "frame/failure_path.h"
#include "undo/undo_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

using namespace undo_texts;

namespace {

template <std::size_t N>
void WriteWholeLine(UndoOutput& out, const BothPages<N>& text) {
  WriteLine(out.console, text.console);
  WriteLine(out.log, text.log);
}

}  // namespace

void WriteUndoBanner(TextChannel& console) {
  WriteBanner(console, {kBanner1, kBanner2, kVersionLine, kBanner4, kBanner5, kBanner6, kBanner7}, kBanner9);
}

void WriteUndoLogHeader(TextChannel& log) { WriteLine(log, kUndoLogHeader); }

void WriteRunLogAnswer(UndoOutput& out, RunLogAnswer answer) {
  switch (answer) {
    case RunLogAnswer::kMissing:
    case RunLogAnswer::kDirectory: WriteWholeLine(out, kNoLog); break;
    case RunLogAnswer::kEmpty: WriteWholeLine(out, kEmptyLog); break;
    case RunLogAnswer::kNotALog: WriteWholeLine(out, kForeignLog); break;
    case RunLogAnswer::kHeld: WriteWholeLine(out, kHeldLog); break;
    case RunLogAnswer::kLink: WriteWholeLine(out, kLinkLog); break;
    case RunLogAnswer::kTooLarge: WriteWholeLine(out, kLargeLog); break;
  }
}

void WriteFinishLogAnswer(UndoOutput& out, FinishLogAnswer answer) {
  switch (answer) {
    case FinishLogAnswer::kTakenIn: WriteWholeLine(out, kFinishTakenIn); break;
    case FinishLogAnswer::kStale: WriteWholeLine(out, kFinishStale); break;
    case FinishLogAnswer::kUnusable: WriteWholeLine(out, kFinishUnusable); break;
  }
}

void WriteSkippedLine(UndoOutput& out, int line, SkipReason why) {
  Write(out, kLine);
  WriteNumber(out, line);
  switch (why) {
    case SkipReason::kUnreadable: Write(out, kUnreadable); break;
    case SkipReason::kRefused: Write(out, kRefused); break;
    case SkipReason::kRepeated: Write(out, kRepeated); break;
    case SkipReason::kDirectory: Write(out, kDirectory); break;
  }
  EndLine(out);
  ++out.skipped;
}

void WriteSkippedFinishLine(UndoOutput& out, int line) {
  Write(out, kFinishLine);
  WriteNumber(out, line);
  Write(out, kRefused);
  EndLine(out);
  ++out.skipped;
}

void WriteStepName(UndoOutput& out, const std::string& name) { ReportName(out.console, out.log, name, ConsoleName::kCp866); }

void WriteStepOutcome(UndoOutput& out, StepOutcome outcome, const std::string& to) {
  switch (outcome) {
    case StepOutcome::kRenamedBack:
      Write(out, kBack);
      WriteBothName(out, to);
      WriteBoth(out, "\"");
      break;
    case StepOutcome::kAlreadyBack: Write(out, kAlreadyBack); break;
    case StepOutcome::kNotFound: Write(out, kGone); break;
    case StepOutcome::kTaken:
      Write(out, kTaken);
      WriteBothName(out, to);
      Write(out, kTakenEnd);
      break;
    case StepOutcome::kFailed:
      Write(out, kFailed);
      WriteBothName(out, to);
      WriteBoth(out, "\"!");
      break;
  }
  EndLine(out);
}

void WriteTotal(UndoOutput& out) {
  Write(out, kTotal);
  WriteNumber(out, out.back);
  Write(out, kTotalAlready);
  WriteNumber(out, out.already);
  Write(out, kTotalLeft);
  WriteNumber(out, out.left);
  Write(out, kTotalSkipped);
  WriteNumber(out, out.skipped);
  WriteBoth(out, ".");
  EndLine(out);
}
