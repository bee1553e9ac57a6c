#include "undo/take_back.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "tags/scan_head.h"
#include "undo/decision.h"

namespace {

// How far a file has come.
enum class Progress : unsigned char {
  kFirstStep,  // its first step is to come (or it has none)
  kAtQueued,   // it stands at its queued name: moved there by this undo, or found waiting there
  kDone,       // its way ended, and it is counted
};

// One file of the plan during one of its steps: its names, the files of
// the run that share them, and what the decision has learnt so far.
struct FileAtHand {
  const UndoFile& file;
  std::string &target, &queued, &original;  // the executor's, keeping their capacity from file to file
  const UndoFile* returner = nullptr;  // comes back to the file's target
  const UndoFile* taker = nullptr;     // the run gave it the file's original
  Facts facts;
};

class Executor {
 public:
  Executor(UndoOutput& out, const UndoPlan& plan, NameLookups& lookups)
      : out_(out),
        plan_(plan),
        lookups_(lookups),
        progress_(plan.files.size()),
        found_(plan.files.size(), Taker::kUnknown) {}

  void Run() {
    for (const LineNote& note : plan_.notes) {
      for (int i = 0; i < note.count; ++i) WriteSkippedLine(out_, note.line + i, note.reason);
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
  // The file's names and facts. `after`: its first step starts from the
  // name the finish gave it after taking it back into the queue.
  FileAtHand Take(std::uint32_t index, bool after = false) {
    FileAtHand at{plan_.files[index], target_, queued_, original_, {}, {}, {}};
    const UndoFile& file = at.file;
    if (after) {
      at.target.assign(file.after);
      QueuedName(file, at.queued);
      at.original.assign(file.original);
      Facts& facts = at.facts;
      facts.has_original = !file.original.empty();
      // The finish never gives a name that the run's log gives another
      // file: only this file's own original can be one.
      facts.target_is_original = facts.has_original && plan_.fold.Same(file.after, file.original);
      facts.target_by_finish = true;
      return at;
    }
    at.target.assign(file.target);
    QueuedName(file, at.queued);
    at.original.assign(file.original);
    at.returner = file.target.empty() ? nullptr : plan_.FileWithOriginal(file.target);
    if (at.returner == &file || (at.returner != nullptr && at.returner->blocked)) at.returner = nullptr;
    at.taker = file.original.empty() ? nullptr : plan_.FileWithTarget(file.original);
    if (at.taker == &file || (at.taker != nullptr && at.taker->blocked)) at.taker = nullptr;
    Facts& facts = at.facts;
    facts.has_original = !file.original.empty();
    facts.target_is_original =
        facts.has_original && !file.target.empty() && plan_.fold.Same(file.target, file.original);
    facts.target_is_anothers_original = at.returner != nullptr;
    facts.original_is_anothers_target = at.taker != nullptr;
    if (at.taker != nullptr) facts.taker = found_[static_cast<std::size_t>(at.taker - plan_.files.data())];
    facts.target_by_finish = file.by_finish;
    facts.taker_by_finish = at.taker != nullptr && at.taker->by_finish;
    facts.target_given_back = file.given_back;
    return at;
  }

  // What stands at a name, as the decision knows it.
  At Look(const std::string& name) const {
    NameStand stand = lookups_.StandAt(name);
    switch (stand.kind) {
      case EntryKind::kNone: return At::kNothing;
      case EntryKind::kDirectory: return At::kDirectory;
      case EntryKind::kSpecial: return At::kSpecial;
      case EntryKind::kFile: break;
    }
    return stand.exact ? At::kFile : At::kOtherSpelling;
  }

  // Whose tags the file at `name` bears: kRunsName when they give exactly
  // `runs_name`, the target that the run gave a file there.
  Tags TagsAt(const std::string& name, std::string_view runs_name) {
    OpenedFile file;
    IoResult failure = 0;
    if (ReadOpen(file, name, failure) != ReadOpenOutcome::kOpened) return Tags::kUnreadable;
    int count = 0;
    IoResult code = HeadRead(file, head_, kHeadSize, count);
    HeadClose(file);
    if (code != 0) return Tags::kUnreadable;
    ScanHead(head_, count, scan_);
    return scan_.name_made && scan_.target_name == runs_name ? Tags::kRunsName : Tags::kOther;
  }

  // The decision for the step, with every fact it asks for.
  Verdict Decided(Step step, FileAtHand& at) {
    for (;;) {
      Decision decision = Decide(step, at.facts);
      switch (decision.question) {
        case Question::kNone: return decision.verdict;
        case Question::kLookAtTarget: at.facts.target = Look(at.target); break;
        case Question::kLookAtQueued: at.facts.queued = Look(at.queued); break;
        case Question::kLookAtOriginal: at.facts.original = Look(at.original); break;
        case Question::kLookAtReturnerQueued:
          QueuedName(*at.returner, returner_queued_);
          at.facts.returner_queued = Look(returner_queued_);
          break;
        case Question::kReadTagsAtTarget: at.facts.tags_at_target = TagsAt(at.target, at.file.target); break;
        case Question::kReadTagsAtOriginal: at.facts.tags_at_original = TagsAt(at.original, at.taker->target); break;
      }
    }
  }

  // Target back to queued name.
  void FirstStep(std::uint32_t index) {
    // A file the finish named anew after taking it back into the queue
    // starts from that name where a file stands there; else it never got
    // it (a finish ended before), and its way starts from the run's target.
    const UndoFile& file = plan_.files[index];
    bool after = !file.after.empty();
    if (after) {
      after_.assign(file.after);
      At there = Look(after_);
      after = there == At::kFile || there == At::kOtherSpelling;
    }
    FileAtHand at = Take(index, after);
    if (after) at.facts.target = Look(at.target);
    Verdict action = Decided(Step::kTargetToQueued, at);
    // Whether the file still stands at its target, for the step of the
    // file whose original that is: one found at its finish name does not.
    found_[index] = action == Verdict::kUnknown || action == Verdict::kDirectory ? Taker::kUnknown : Taker::kAway;
    progress_[index] = [&] {
      switch (action) {
        case Verdict::kRenameBack:
          if (!RenameBack(at.target, at.queued)) {
            if (!after) found_[index] = Taker::kThere;
            return Done(out_.left);
          }
          return at.facts.has_original ? Progress::kAtQueued : Done(out_.back);
        case Verdict::kWait: return Progress::kAtQueued;
        case Verdict::kDirectory:
          WriteSkippedLine(out_, at.file.rename_line, SkipReason::kDirectory);
          return Done(out_.left);
        case Verdict::kAlreadyBack:
        case Verdict::kGone:
        case Verdict::kTaken:
        case Verdict::kUnknown: return Ended(action, at.target, at.queued);
      }
      __builtin_unreachable();  // every verdict returns above
    }();
  }

  // Queued name back to original.
  void SecondStep(std::uint32_t index) {
    FileAtHand at = Take(index);
    if (progress_[index] == Progress::kAtQueued) at.facts.queued = At::kFile;  // this undo put it there or found it
    Verdict action = Decided(Step::kQueuedToOriginal, at);
    progress_[index] = [&] {
      switch (action) {
        case Verdict::kRenameBack: return Done(RenameBack(at.queued, at.original) ? out_.back : out_.left);
        case Verdict::kDirectory:
          WriteSkippedLine(out_, at.file.queue_line, SkipReason::kDirectory);
          return Done(out_.left);
        case Verdict::kAlreadyBack:
        case Verdict::kGone:
        case Verdict::kTaken:
        case Verdict::kUnknown:
        case Verdict::kWait: return Ended(action, at.queued, at.original);
      }
      __builtin_unreachable();  // every verdict returns above
    }();
  }

  // Renames `from` back to `to`, never over another entry, and writes the
  // step's line. Returns true when the file went.
  bool RenameBack(const std::string& from, const std::string& to) {
    WriteStepName(out_, from);
    if (RenameNoReplace(from, to)) {
      lookups_.Renamed(from, to);
      WriteStepOutcome(out_, StepOutcome::kRenamedBack, to);
      return true;
    }
    WriteStepOutcome(out_, Look(to) == At::kNothing ? StepOutcome::kFailed : StepOutcome::kTaken, to);
    return false;
  }

  // A way that ends without a rename: its line from `from`, the name the
  // step starts from; `to`, the name it would go to. Returns kDone.
  Progress Ended(Verdict action, const std::string& from, const std::string& to) {
    WriteStepName(out_, from);
    StepOutcome outcome = StepOutcome::kNotFound;
    switch (action) {
      case Verdict::kAlreadyBack:
        WriteStepOutcome(out_, StepOutcome::kAlreadyBack, to);
        return Done(out_.already);
      case Verdict::kTaken: outcome = StepOutcome::kTaken; break;
      case Verdict::kUnknown: outcome = StepOutcome::kFailed; break;
      case Verdict::kGone:
      case Verdict::kWait:  // a second step never waits: the decision gives it only to a first step
        outcome = StepOutcome::kNotFound;
        break;
      case Verdict::kRenameBack:
      case Verdict::kDirectory: break;  // no end: the steps above take these
    }
    WriteStepOutcome(out_, outcome, to);
    return Done(out_.left);
  }

  static Progress Done(int& count) {
    ++count;
    return Progress::kDone;
  }

  UndoOutput& out_;
  const UndoPlan& plan_;
  NameLookups& lookups_;
  std::vector<Progress> progress_;
  std::vector<Taker> found_;  // what each file's first step found, as the taker of another file's original
  std::string target_, queued_, original_, returner_queued_, after_;  // the names of the step at hand
  unsigned char head_[kHeadSize];  // the head of a file whose tags tell who stands at a shared name
  ScanResult scan_;                // its tags; keeps its capacity from file to file
};

}  // namespace

void TakeBack(UndoOutput& out, const UndoPlan& plan, NameLookups& lookups) { Executor(out, plan, lookups).Run(); }
