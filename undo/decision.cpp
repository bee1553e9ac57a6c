#include "undo/decision.h"

namespace {

bool IsFile(At at) { return at == At::kFile || at == At::kOtherSpelling; }

// Nothing of the run stands at the name: no entry, or one that is no file
// (a link, a FIFO, a socket, a device).
bool NothingOfTheRun(At at) { return at == At::kNothing || at == At::kSpecial; }

// What the tags at a shared name decide: `read` until they are read,
// kUnknown when they cannot be, else the answer for the run's name there or
// for other tags.
Decision ByTags(Tags tags, Question read, Verdict runs_name, Verdict other) {
  switch (tags) {
    case Tags::kUnknown: return read;
    case Tags::kRunsName: return runs_name;
    case Tags::kUnreadable: return Verdict::kUnknown;
    case Tags::kOther: break;
  }
  return other;
}

// The file stands at Q. With an original, its second step goes on from
// there; without, Q is the name it goes back to, and only Q's exact bytes
// are that name.
Decision AtQueued(const Facts& f) {
  if (f.has_original) return Verdict::kWait;
  return f.queued == At::kFile ? Verdict::kAlreadyBack : Verdict::kTaken;
}

// The file stands neither at T nor at Q: is it at O?
Decision AtOriginalOrGone(const Facts& f) {
  if (!f.has_original) return Verdict::kGone;
  if (f.original == At::kUnknown) return Question::kLookAtOriginal;
  if (f.original != At::kFile) return Verdict::kGone;
  if (!f.original_is_anothers_target) return Verdict::kAlreadyBack;
  // The taker stands there until its first step moves it away.
  if (f.taker == Taker::kAway) return Verdict::kAlreadyBack;
  if (f.taker == Taker::kThere) return Verdict::kGone;
  if (f.taker_by_finish) return Verdict::kUnknown;  // no tags give a finish's name
  // The taker bears tags that give the name the run gave it there.
  return ByTags(f.tags_at_original, Question::kReadTagsAtOriginal, Verdict::kGone, Verdict::kAlreadyBack);
}

Decision TargetToQueued(const Facts& f) {
  if (f.target == At::kUnknown) return Question::kLookAtTarget;
  if (f.target == At::kDirectory) return Verdict::kDirectory;
  if (NothingOfTheRun(f.target)) {
    if (f.queued == At::kUnknown) return Question::kLookAtQueued;
    return IsFile(f.queued) ? AtQueued(f) : AtOriginalOrGone(f);
  }
  // A file stands at T.
  if (f.target_given_back) {
    // The finish took this file from T before it gave T to another file:
    // the file at T is that one.
    if (f.queued == At::kUnknown) return Question::kLookAtQueued;
    return IsFile(f.queued) ? AtQueued(f) : AtOriginalOrGone(f);
  }
  if (f.target_is_original) {
    // T and O are one entry: its spelling tells whether the file is back.
    if (f.original == At::kUnknown) return Question::kLookAtOriginal;
    return f.original == At::kFile ? Verdict::kAlreadyBack : Verdict::kRenameBack;
  }
  if (!f.target_is_anothers_original) return Verdict::kRenameBack;  // no other file of the run goes there
  // The returner comes back to T: it or this file stands there. Where
  // either of them is elsewhere, the other one stands at T.
  if (f.returner_queued == At::kUnknown) return Question::kLookAtReturnerQueued;
  if (IsFile(f.returner_queued)) return Verdict::kRenameBack;
  if (f.queued == At::kUnknown) return Question::kLookAtQueued;
  if (IsFile(f.queued)) return AtQueued(f);
  if (f.has_original) {
    Decision at_original = AtOriginalOrGone(f);
    if (!(at_original == Verdict::kGone)) return at_original;  // back at O, or a question about it
  }
  // Neither is known to be elsewhere: the tags tell, as the run named this
  // file after them; no tags give a finish's name.
  if (f.target_by_finish) return Verdict::kUnknown;
  return ByTags(f.tags_at_target, Question::kReadTagsAtTarget, Verdict::kRenameBack, Verdict::kGone);
}

Decision QueuedToOriginal(const Facts& f) {
  if (f.queued == At::kUnknown) return Question::kLookAtQueued;
  if (f.queued == At::kDirectory) return Verdict::kDirectory;
  if (IsFile(f.queued)) return Verdict::kRenameBack;  // O held: the rename, never replacing, finds it so
  return AtOriginalOrGone(f);
}

}  // namespace

Decision Decide(Step step, const Facts& facts) {
  return step == Step::kTargetToQueued ? TargetToQueued(facts) : QueuedToOriginal(facts);
}
