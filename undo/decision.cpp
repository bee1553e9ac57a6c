#include "undo/decision.h"

namespace {

bool IsFile(At at) { return at == At::kFile || at == At::kOtherSpelling; }

// Nothing of the run stands at the name: no entry, or one that is no file
// (a link, a FIFO, a socket, a device).
bool NothingOfTheRun(At at) { return at == At::kNothing || at == At::kSpecial; }

// What the tags at a shared name decide: `read` until they are read,
// kUnknown when they cannot be, else the answer for the run's name there or
// for other tags.
Action ByTags(Tags tags, Action read, Action runs_name, Action other) {
  switch (tags) {
    case Tags::kUnknown: return read;
    case Tags::kRunsName: return runs_name;
    case Tags::kUnreadable: return Action::kUnknown;
    case Tags::kOther: break;
  }
  return other;
}

// The file stands at Q. With an original, its second step goes on from
// there; without, Q is the name it goes back to, and only Q's exact bytes
// are that name.
Action AtQueued(const Facts& f) {
  if (f.has_original) return Action::kWait;
  return f.queued == At::kFile ? Action::kAlreadyBack : Action::kTaken;
}

// The file stands neither at T nor at Q: is it at O?
Action AtOriginalOrGone(const Facts& f) {
  if (!f.has_original) return Action::kGone;
  if (f.original == At::kUnknown) return Action::kLookAtOriginal;
  if (f.original != At::kFile) return Action::kGone;
  if (!f.original_is_anothers_target) return Action::kAlreadyBack;
  // The taker stands there until its first step moves it away.
  if (f.taker == Taker::kAway) return Action::kAlreadyBack;
  if (f.taker == Taker::kThere) return Action::kGone;
  if (f.taker_by_finish) return Action::kUnknown;  // no tags give a finish's name
  // The taker bears tags that give the name the run gave it there.
  return ByTags(f.tags_at_original, Action::kReadTagsAtOriginal, Action::kGone, Action::kAlreadyBack);
}

Action TargetToQueued(const Facts& f) {
  if (f.target == At::kUnknown) return Action::kLookAtTarget;
  if (f.target == At::kDirectory) return Action::kDirectory;
  if (NothingOfTheRun(f.target)) {
    if (f.queued == At::kUnknown) return Action::kLookAtQueued;
    return IsFile(f.queued) ? AtQueued(f) : AtOriginalOrGone(f);
  }
  // A file stands at T.
  if (f.target_is_original) {
    // T and O are one entry: its spelling tells whether the file is back.
    if (f.original == At::kUnknown) return Action::kLookAtOriginal;
    return f.original == At::kFile ? Action::kAlreadyBack : Action::kRenameBack;
  }
  if (!f.target_is_anothers_original) return Action::kRenameBack;  // no other file of the run goes there
  // The returner comes back to T: it or this file stands there. Where
  // either of them is elsewhere, the other one stands at T.
  if (f.returner_queued == At::kUnknown) return Action::kLookAtReturnerQueued;
  if (IsFile(f.returner_queued)) return Action::kRenameBack;
  if (f.queued == At::kUnknown) return Action::kLookAtQueued;
  if (IsFile(f.queued)) return AtQueued(f);
  if (f.has_original) {
    Action at_original = AtOriginalOrGone(f);
    if (at_original != Action::kGone) return at_original;  // back at O, or a question about it
  }
  // Neither is known to be elsewhere: the tags tell, as the run named this
  // file after them; no tags give a finish's name.
  if (f.target_by_finish) return Action::kUnknown;
  return ByTags(f.tags_at_target, Action::kReadTagsAtTarget, Action::kRenameBack, Action::kGone);
}

Action QueuedToOriginal(const Facts& f) {
  if (f.queued == At::kUnknown) return Action::kLookAtQueued;
  if (f.queued == At::kDirectory) return Action::kDirectory;
  if (IsFile(f.queued)) return Action::kRenameBack;  // O held: the rename, never replacing, finds it so
  return AtOriginalOrGone(f);
}

}  // namespace

Action Decide(Step step, const Facts& facts) {
  return step == Step::kTargetToQueued ? TargetToQueued(facts) : QueuedToOriginal(facts);
}
