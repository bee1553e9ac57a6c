// The undo's decision for one step of one file: from what stands at the
// file's names, what to do with it. Pure logic, with no input or output:
// the executor (take_back.cpp) looks at names and reads tags when the
// decision asks, performs the action it gives and writes its line.
//
// A file of the run has a target T (the name the run gave it after its
// tags; none when the run did not rename it), a queued name Q and an
// original O (none for a file that an earlier run left queued: Q is then
// the name it goes back to). The undo takes every file first from T to Q,
// then from Q to O (see plan.h). A file that melotrim-finish took from T
// back to Q and then named anew has its first step from that name, with
// the finish's T in its facts, where a file stands there; else from T.
//
// Two files of the run can share a name: T of one file may be O of
// another (a swap, a chain), which the undo puts back there. Who stands at
// such a name is found from where the two files could be, and, where that
// does not tell, from the file's tags: the run named a file after them.
// Tags alone do not tell two files with the same tags apart (one of them
// named as its tags say, the other one left queued by the run): there the
// places of the files decide.
#pragma once

// What stands at one of a file's names.
enum class At : unsigned char {
  kUnknown,        // not looked at yet
  kNothing,        // no entry
  kFile,           // a file spelled exactly as the name
  kOtherSpelling,  // a file that a case-blind folder finds under the name, spelled otherwise
  kDirectory,      // a directory, however spelled
  kSpecial,        // a link (never followed), a FIFO, a socket or a device: no file of the run. Where a
                   // step starts it counts as nothing of the run there; where a file goes, as taken
                   // (the no-replace rename finds it so); nothing is renamed, opened or read through it
};

// Whose tags the file at a shared name bears.
enum class Tags : unsigned char {
  kUnknown,     // not read yet
  kRunsName,    // its tags give exactly the target the run gave there: it is the file the run renamed there
  kOther,       // other tags, or none (too short, untagged)
  kUnreadable,  // it could not be opened or read
};

// What this undo's first step of the taker (the file the run gave this
// file's original as its target) found, where it came before this step.
enum class Taker : unsigned char {
  kUnknown,  // its first step has not come, or it could not tell: the tags at O tell
  kAway,     // it moved the taker off O, or found it elsewhere
  kThere,    // it left the taker at O: the rename back failed
};

// The two steps of a file.
enum class Step : unsigned char {
  kTargetToQueued,    // T back to Q (files with a target)
  kQueuedToOriginal,  // Q back to O (files with an original)
};

struct Facts {
  // Fixed by the plan.
  bool has_original = false;                // O exists (the file was queued by the run)
  bool target_is_original = false;          // T and O name one entry (the same, or only letter case differs
                                            // where the folder does not tell case apart)
  bool target_is_anothers_original = false; // another file of the run comes back to T (the returner)
  bool original_is_anothers_target = false;  // the run gave O to another file as its target (the taker)
  Taker taker = Taker::kUnknown;              // what the taker's first step found

  // Looked up or read when the decision asks.
  At target = At::kUnknown;
  At queued = At::kUnknown;
  At original = At::kUnknown;
  At returner_queued = At::kUnknown;        // at the returner's queued name
  Tags tags_at_target = Tags::kUnknown;     // kRunsName: the tags give exactly T
  Tags tags_at_original = Tags::kUnknown;   // kRunsName: the tags give exactly the taker's target

  // melotrim-finish's names (plan.h, AddFinishSteps): no tags give them, so
  // tags never tell who stands at one. The finish never gives a name that
  // the run's log gives another file, so a real log never asks; a log
  // written otherwise leaves the file where the places do not tell.
  bool target_by_finish = false;  // T was given by the finish
  bool taker_by_finish = false;   // the taker's target (this file's O) was given by the finish
  // The finish took this file from T back into the queue, and then gave T
  // to another file (the returner, or one with a finish step to T): that
  // one went there only after this file had left, so a file at T is never
  // this one.
  bool target_given_back = false;
};

// What the decision needs to know first; the executor finds it out and
// asks again. kNone: nothing, the decision has its verdict.
enum class Question : unsigned char {
  kNone,
  kLookAtTarget,
  kLookAtQueued,
  kLookAtOriginal,
  kLookAtReturnerQueued,
  kReadTagsAtTarget,
  kReadTagsAtOriginal,
};

// What to do with the step.
enum class Verdict : unsigned char {
  kRenameBack,   // rename the step's name to the next name (T to Q, or Q to O)
  kWait,         // the file waits at Q: its second step takes it on (first step only)
  kAlreadyBack,  // the file stands at the name it goes back to, spelled exactly so
  kGone,         // the file stands at none of its names
  kTaken,        // the file waits at Q, its last name, but the folder holds Q in another spelling
  kUnknown,      // its tags cannot be read: who stands at a shared name is not known, the file is left
  kDirectory,    // the step's name is a directory: the log's line is skipped, the file left
};

// A question to answer first, or (question kNone) the verdict: each switch
// names only what can reach it.
struct Decision {
  Question question = Question::kNone;
  Verdict verdict = Verdict::kGone;  // meant only when `question` is kNone

  constexpr Decision(Question asked) : question(asked) {}
  constexpr Decision(Verdict decided) : verdict(decided) {}
  constexpr bool operator==(const Decision& other) const {
    return question == other.question && (question != Question::kNone || verdict == other.verdict);
  }
};

// The decision for one step, or the first fact it needs that `facts` does
// not hold yet. Each fact is asked for at most once, and only when the
// decision depends on it.
Decision Decide(Step step, const Facts& facts);
