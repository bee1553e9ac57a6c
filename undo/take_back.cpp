#include "undo/take_back.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "tags/scan_head.h"
#include "undo/decision.h"

namespace {

// What stands at a name, as the decision knows it.
At Look(const std::string& name) {
  NameStand stand = StandAt(name);
  switch (stand.kind) {
    case EntryKind::kNone: return At::kNothing;
    case EntryKind::kDirectory: return At::kDirectory;
    case EntryKind::kFile: break;
  }
  return stand.exact ? At::kFile : At::kOtherSpelling;
}

// Whose tags the file at `name` bears: kRunsName when they give exactly
// `runs_name`, the target that the run gave a file there.
Tags TagsAt(const std::string& name, std::string_view runs_name) {
  HeadFile file;
  int failure = 0;
  if (ReadOpen(file, name, failure) != ReadOpenOutcome::kOpened) return Tags::kUnreadable;
  static unsigned char head[kHeadSize];
  int count = 0;
  int code = HeadRead(file, head, kHeadSize, count);
  HeadClose(file);
  if (code != 0) return Tags::kUnreadable;
  static ScanResult scan;
  ScanHead(head, count, scan);
  return scan.name_made && scan.target_name == runs_name ? Tags::kRunsName : Tags::kOther;
}

// How far a file has come.
enum class Progress : unsigned char {
  kFirstStep,  // its first step is to come (or it has none)
  kAtQueued,   // it stands at its queued name: moved there by this undo, or found waiting there
  kDone,       // its way ended, and it is counted
};

class Executor {
 public:
  Executor(UndoOutput& out, const UndoPlan& plan)
      : out_(out), plan_(plan), progress_(plan.files.size()), found_(plan.files.size(), Taker::kUnknown) {}

  void Run() {
    for (const LineNote& note : plan_.notes) {
      SkipReason reason = note.kind == NoteKind::kUnreadable ? SkipReason::kUnreadable
                          : note.kind == NoteKind::kRefused  ? SkipReason::kRefused
                                                             : SkipReason::kRepeated;
      for (int i = 0; i < note.count; ++i) WriteSkippedLine(out_, note.line + i, reason);
    }
    for (std::uint32_t index : plan_.renamed) {
      if (!plan_.files[index].blocked) FirstStep(index);
    }
    for (std::uint32_t index = 0; index < plan_.files.size(); ++index) {
      const UndoFile& file = plan_.files[index];
      if (file.blocked) {
        ++out_.left;  // it went to a name the undo does not touch
      } else if (progress_[index] != Progress::kDone && !file.original.empty()) {
        SecondStep(index);
      }
    }
  }

 private:
  // The file at hand, its names, and the files of the run that share them.
  void Take(std::uint32_t index) {
    file_ = &plan_.files[index];
    target_.assign(file_->target);
    QueuedName(*file_, queued_);
    original_.assign(file_->original);
    returner_ = file_->target.empty() ? nullptr : plan_.FileWithOriginal(file_->target);
    if (returner_ == file_ || (returner_ != nullptr && returner_->blocked)) returner_ = nullptr;
    taker_ = file_->original.empty() ? nullptr : plan_.FileWithTarget(file_->original);
    if (taker_ == file_ || (taker_ != nullptr && taker_->blocked)) taker_ = nullptr;
    facts_ = Facts{};
    facts_.has_original = !file_->original.empty();
    facts_.target_is_original = facts_.has_original && !file_->target.empty() &&
                                plan_.fold.Same(file_->target, file_->original);
    facts_.target_is_anothers_original = returner_ != nullptr;
    facts_.original_is_anothers_target = taker_ != nullptr;
    if (taker_ != nullptr) facts_.taker = found_[static_cast<std::size_t>(taker_ - plan_.files.data())];
  }

  // The decision for the step, with every fact it asks for.
  Action Decided(Step step) {
    for (;;) {
      Action action = Decide(step, facts_);
      switch (action) {
        case Action::kLookAtTarget: facts_.target = Look(target_); break;
        case Action::kLookAtQueued: facts_.queued = Look(queued_); break;
        case Action::kLookAtOriginal: facts_.original = Look(original_); break;
        case Action::kLookAtReturnerQueued:
          QueuedName(*returner_, scratch_);
          facts_.returner_queued = Look(scratch_);
          break;
        case Action::kReadTagsAtTarget: facts_.tags_at_target = TagsAt(target_, file_->target); break;
        case Action::kReadTagsAtOriginal: facts_.tags_at_original = TagsAt(original_, taker_->target); break;
        default: return action;
      }
    }
  }

  // Target back to queued name.
  void FirstStep(std::uint32_t index) {
    Take(index);
    Progress& progress = progress_[index];
    Action action = Decided(Step::kTargetToQueued);
    // Whether the file still stands at its target, for the step of the
    // file whose original that is.
    found_[index] = action == Action::kUnknown || action == Action::kDirectory ? Taker::kUnknown : Taker::kAway;
    switch (action) {
      case Action::kRenameBack:
        if (!RenameBack(target_, queued_)) {
          found_[index] = Taker::kThere;
          progress = Done(out_.left);
        } else {
          progress = facts_.has_original ? Progress::kAtQueued : Done(out_.back);
        }
        return;
      case Action::kWait: progress = Progress::kAtQueued; return;
      case Action::kDirectory:
        WriteSkippedLine(out_, file_->rename_line, SkipReason::kDirectory);
        progress = Done(out_.left);
        return;
      default: progress = Ended(action, target_, queued_); return;
    }
  }

  // Queued name back to original.
  void SecondStep(std::uint32_t index) {
    Take(index);
    if (progress_[index] == Progress::kAtQueued) facts_.queued = At::kFile;  // this undo put it there or found it
    Action action = Decided(Step::kQueuedToOriginal);
    switch (action) {
      case Action::kRenameBack: progress_[index] = Done(RenameBack(queued_, original_) ? out_.back : out_.left); return;
      case Action::kDirectory:
        WriteSkippedLine(out_, file_->queue_line, SkipReason::kDirectory);
        progress_[index] = Done(out_.left);
        return;
      default: progress_[index] = Ended(action, queued_, original_); return;
    }
  }

  // Renames `from` back to `to`, never over another entry, and writes the
  // step's line. Returns true when the file went.
  bool RenameBack(const std::string& from, const std::string& to) {
    WriteStepName(out_, from);
    if (UndoRename(from, to)) {
      WriteStepOutcome(out_, StepOutcome::kRenamedBack, to);
      return true;
    }
    WriteStepOutcome(out_, Look(to) == At::kNothing ? StepOutcome::kFailed : StepOutcome::kTaken, to);
    return false;
  }

  // A way that ends without a rename: its line from `from`, the name the
  // step starts from; `to`, the name it would go to. Returns kDone.
  Progress Ended(Action action, const std::string& from, const std::string& to) {
    WriteStepName(out_, from);
    switch (action) {
      case Action::kAlreadyBack:
        WriteStepOutcome(out_, StepOutcome::kAlreadyBack, to);
        return Done(out_.already);
      case Action::kTaken: WriteStepOutcome(out_, StepOutcome::kTaken, to); break;
      case Action::kUnknown: WriteStepOutcome(out_, StepOutcome::kFailed, to); break;
      default: WriteStepOutcome(out_, StepOutcome::kNotFound, to); break;  // kGone
    }
    return Done(out_.left);
  }

  static Progress Done(int& count) {
    ++count;
    return Progress::kDone;
  }

  UndoOutput& out_;
  const UndoPlan& plan_;
  std::vector<Progress> progress_;
  std::vector<Taker> found_;  // what each file's first step found, as the taker of another file's original
  const UndoFile* file_ = nullptr;
  const UndoFile* returner_ = nullptr;  // comes back to the file's target
  const UndoFile* taker_ = nullptr;     // the run gave it the file's original
  Facts facts_;
  std::string target_, queued_, original_, scratch_;  // keep their capacity from file to file
};

}  // namespace

void TakeBack(UndoOutput& out, const UndoPlan& plan) { Executor(out, plan).Run(); }
