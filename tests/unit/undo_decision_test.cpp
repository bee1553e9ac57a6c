// The undo's decision for one step: a table of folder states and the action
// each gives, and the properties every state keeps.
#include <gtest/gtest.h>

#include <vector>

#include "undo/decision.h"

namespace {

constexpr At kNo = At::kNothing;
constexpr At kFile = At::kFile;
constexpr At kOther = At::kOtherSpelling;
constexpr At kDir = At::kDirectory;
constexpr At kLink = At::kSpecial;  // a link, a FIFO, a socket, a device
constexpr Step kFirst = Step::kTargetToQueued;
constexpr Step kSecond = Step::kQueuedToOriginal;

struct Row {
  const char* what;
  Step step;
  Facts facts;
  Decision action;
};

// Facts of a file with an original (queued by the run).
Facts Queued(Facts f) {
  f.has_original = true;
  return f;
}

const Row kRows[] = {
    // First step: T back to Q.
    {"nothing looked at yet", kFirst, {}, Question::kLookAtTarget},
    {"a directory at T", kFirst, {.target = kDir}, Verdict::kDirectory},
    {"nothing at T: look at Q", kFirst, {.target = kNo}, Question::kLookAtQueued},
    {"waiting at Q", kFirst, Queued({.target = kNo, .queued = kFile}), Verdict::kWait},
    {"waiting at Q in another spelling", kFirst, Queued({.target = kNo, .queued = kOther}), Verdict::kWait},
    {"queued before the run, back at Q", kFirst, {.target = kNo, .queued = kFile}, Verdict::kAlreadyBack},
    {"queued before the run, Q held in another spelling", kFirst, {.target = kNo, .queued = kOther},
     Verdict::kTaken},
    {"queued before the run, at none of its names", kFirst, {.target = kNo, .queued = kNo}, Verdict::kGone},
    {"nothing at T or Q: look at O", kFirst, Queued({.target = kNo, .queued = kNo}), Question::kLookAtOriginal},
    {"back at O", kFirst, Queued({.target = kNo, .queued = kNo, .original = kFile}), Verdict::kAlreadyBack},
    {"a directory at Q, back at O", kFirst, Queued({.target = kNo, .queued = kDir, .original = kFile}),
     Verdict::kAlreadyBack},
    {"O held in another spelling", kFirst, Queued({.target = kNo, .queued = kNo, .original = kOther}),
     Verdict::kGone},
    {"a directory at O", kFirst, Queued({.target = kNo, .queued = kNo, .original = kDir}), Verdict::kGone},
    {"at none of its names", kFirst, Queued({.target = kNo, .queued = kNo, .original = kNo}), Verdict::kGone},
    {"a file at O, which the run gave another: read its tags", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile}),
     Question::kReadTagsAtOriginal},
    {"the other file stands at O", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Verdict::kGone},
    {"this file stands at O", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kOther}),
     Verdict::kAlreadyBack},
    {"the file at O cannot be read", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kUnreadable}),
     Verdict::kUnknown},
    // The taker's first step came before and tells, without its tags: two
    // files of the same tags, one named so by the run, the other left queued.
    {"this undo moved the taker off O", kFirst,
     Queued({.original_is_anothers_target = true, .taker = Taker::kAway, .target = kNo, .queued = kNo,
             .original = kFile}),
     Verdict::kAlreadyBack},
    {"this undo could not move the taker off O", kFirst,
     Queued({.original_is_anothers_target = true, .taker = Taker::kThere, .target = kNo, .queued = kNo,
             .original = kFile}),
     Verdict::kGone},

    // A file at T, no other file of the run goes there: it is this one.
    {"at T", kFirst, Queued({.target = kFile}), Verdict::kRenameBack},
    {"at T in another spelling", kFirst, Queued({.target = kOther}), Verdict::kRenameBack},
    {"queued before the run, at T", kFirst, {.target = kFile}, Verdict::kRenameBack},

    // T and O one entry: the run named the file as it was, or changed
    // only its letter case; the spelling on the disk tells.
    {"T is O: look at O's spelling", kFirst, Queued({.target_is_original = true, .target = kFile}),
     Question::kLookAtOriginal},
    {"T is O byte for byte", kFirst, Queued({.target_is_original = true, .target = kFile, .original = kFile}),
     Verdict::kAlreadyBack},
    {"only case changed, spelled as T", kFirst,
     Queued({.target_is_original = true, .target = kFile, .original = kOther}), Verdict::kRenameBack},
    {"only case changed, spelled as O", kFirst,
     Queued({.target_is_original = true, .target = kOther, .original = kFile}), Verdict::kAlreadyBack},
    {"only case changed, spelled as neither", kFirst,
     Queued({.target_is_original = true, .target = kOther, .original = kOther}), Verdict::kRenameBack},

    // Another file of the run comes back to T: which one stands there?
    {"T shared: look at the returner's Q", kFirst, Queued({.target_is_anothers_original = true, .target = kFile}),
     Question::kLookAtReturnerQueued},
    {"the returner waits at its Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kFile}), Verdict::kRenameBack},
    {"the returner is not at its Q: look at this file's Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kNo}), Question::kLookAtQueued},
    {"this file waits at Q: the returner came back", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kFile, .returner_queued = kNo}),
     Verdict::kWait},
    {"neither waits: look at O", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .returner_queued = kNo}),
     Question::kLookAtOriginal},
    {"this file is back at O: the returner came back", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kFile,
             .returner_queued = kNo}),
     Verdict::kAlreadyBack},
    {"a file at O that the run gave a third file", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo}),
     Question::kReadTagsAtOriginal},
    {"the third file stands at O: read the tags at T", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo, .tags_at_original = Tags::kRunsName}),
     Question::kReadTagsAtTarget},
    {"nothing at O: read the tags at T", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo}),
     Question::kReadTagsAtTarget},
    {"the tags at T are this file's: it stands there", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kRunsName}),
     Verdict::kRenameBack},
    {"other tags at T: the returner stands there", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kOther}),
     Verdict::kGone},
    {"the file at T cannot be read", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kUnreadable}),
     Verdict::kUnknown},
    {"the file at O cannot be read", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo, .tags_at_original = Tags::kUnreadable}),
     Verdict::kUnknown},
    // melotrim-finish's names (target_by_finish): the step F back to Q.
    // The finish never gives a name the run's log gives another file, so
    // its steps meet no shared name; the places alone decide.
    {"finish: at F, waits to go back to Q", kFirst, Queued({.target = kFile, .target_by_finish = true}),
     Verdict::kRenameBack},
    {"finish: killed before its rename, the file at Q", kFirst,
     Queued({.target = kNo, .queued = kFile, .target_by_finish = true}), Verdict::kWait},
    {"finish: queued before the run, back at Q", kFirst,
     {.target = kNo, .queued = kFile, .target_by_finish = true}, Verdict::kAlreadyBack},
    {"finish: F is the file's own O, spelled so", kFirst,
     Queued({.target_is_original = true, .target = kFile, .original = kFile, .target_by_finish = true}),
     Verdict::kAlreadyBack},
    {"finish: at none of its names", kFirst,
     Queued({.target = kNo, .queued = kNo, .original = kNo, .target_by_finish = true}), Verdict::kGone},
    {"finish: F shared (a log written otherwise), neither is elsewhere: the file is left", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .target_by_finish = true}),
     Verdict::kUnknown},
    {"finish: F shared, the returner waits at its Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kFile,
             .target_by_finish = true}),
     Verdict::kRenameBack},
    {"finish: the finish gave O to another (a log written otherwise): the file is left", kSecond,
     Queued({.original_is_anothers_target = true, .queued = kNo, .original = kFile, .taker_by_finish = true}),
     Verdict::kUnknown},
    // The finish took the file from T back into the queue and gave T to
    // another file (target_given_back): a file at T is that one, whatever
    // its tags, and this file is at Q, at O or gone.
    {"T given back: a file at T, look at Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .target_given_back = true}),
     Question::kLookAtQueued},
    {"T given back: waiting at Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kFile, .target_given_back = true}),
     Verdict::kWait},
    {"T given back: back at O", kFirst,
     Queued({.target = kFile, .queued = kNo, .original = kFile, .target_given_back = true}), Verdict::kAlreadyBack},
    {"T given back, the same tags at T: gone, never read", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .target_given_back = true}),
     Verdict::kGone},
    {"T given back to a file of no original: it is not this one", kFirst,
     Queued({.target = kFile, .queued = kNo, .original = kNo, .target_given_back = true}), Verdict::kGone},
    {"T given back, nothing at T: look at Q", kFirst, Queued({.target = kNo, .target_given_back = true}),
     Question::kLookAtQueued},
    {"queued before the run, T shared, nothing at Q", kFirst,
     {.target_is_anothers_original = true, .target = kFile, .queued = kNo, .returner_queued = kNo},
     Question::kReadTagsAtTarget},

    // A link, FIFO, socket or device is no file of the run: where a step
    // starts, nothing of the run is there; where a file goes, the rename
    // finds the name taken.
    {"a link at T: look at Q", kFirst, Queued({.target = kLink}), Question::kLookAtQueued},
    {"a link at T, waiting at Q", kFirst, Queued({.target = kLink, .queued = kFile}), Verdict::kWait},
    {"a link at T and Q: look at O", kFirst, Queued({.target = kLink, .queued = kLink}), Question::kLookAtOriginal},
    {"a link at T, back at O", kFirst, Queued({.target = kLink, .queued = kNo, .original = kFile}),
     Verdict::kAlreadyBack},
    {"a link at T, Q and O", kFirst, Queued({.target = kLink, .queued = kLink, .original = kLink}), Verdict::kGone},
    {"queued before the run, a link at T and Q", kFirst, {.target = kLink, .queued = kLink}, Verdict::kGone},
    {"T is O, a link there", kFirst, Queued({.target_is_original = true, .target = kLink, .queued = kNo,
                                             .original = kLink}),
     Verdict::kGone},
    {"a link at T shared with the returner: no tags read", kFirst,
     Queued({.target_is_anothers_original = true, .target = kLink, .queued = kNo, .original = kNo}),
     Verdict::kGone},
    {"a link at O, which the run gave another: no tags read", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kLink}), Verdict::kGone},
    {"at T, a link at Q: the rename finds Q taken", kFirst, Queued({.target = kFile, .queued = kLink}),
     Verdict::kRenameBack},

    // Second step: Q back to O.
    {"second step: look at Q", kSecond, Queued({}), Question::kLookAtQueued},
    {"a directory at Q", kSecond, Queued({.queued = kDir}), Verdict::kDirectory},
    {"at Q", kSecond, Queued({.queued = kFile}), Verdict::kRenameBack},
    {"at Q in another spelling", kSecond, Queued({.queued = kOther}), Verdict::kRenameBack},
    {"at Q, O held: the rename finds it", kSecond, Queued({.queued = kFile, .original = kFile}),
     Verdict::kRenameBack},
    {"nothing at Q: look at O", kSecond, Queued({.queued = kNo}), Question::kLookAtOriginal},
    {"back at O", kSecond, Queued({.queued = kNo, .original = kFile}), Verdict::kAlreadyBack},
    {"not found", kSecond, Queued({.queued = kNo, .original = kNo}), Verdict::kGone},
    {"O held in another spelling", kSecond, Queued({.queued = kNo, .original = kOther}), Verdict::kGone},
    {"a link at Q: look at O", kSecond, Queued({.queued = kLink}), Question::kLookAtOriginal},
    {"a link at Q, back at O", kSecond, Queued({.queued = kLink, .original = kFile}), Verdict::kAlreadyBack},
    {"a link at Q and at O", kSecond, Queued({.queued = kLink, .original = kLink}), Verdict::kGone},
    {"the file the run gave O stands there", kSecond,
     Queued({.original_is_anothers_target = true, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Verdict::kGone},
    {"the file the run gave O was moved off it, tags or not", kSecond,
     Queued({.original_is_anothers_target = true, .taker = Taker::kAway, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Verdict::kAlreadyBack},
};

TEST(UndoDecision, EachFolderStateGivesItsAction) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Decide(row.step, row.facts), row.action);
  }
}

// Every combination of facts, filled in as the decision asks for them.
struct World {
  Step step;
  Facts all;  // every fact known
};

std::vector<World> EveryWorld() {
  const At places[] = {kNo, kFile, kOther, kDir, kLink};
  const Tags tags[] = {Tags::kRunsName, Tags::kOther, Tags::kUnreadable};
  const Taker takers[] = {Taker::kUnknown, Taker::kAway, Taker::kThere};
  std::vector<World> worlds;
  // Each world is a number whose digits pick the facts.
  for (int n = 0; n < 2 * 16 * 3 * 5 * 5 * 5 * 5 * 3 * 3; ++n) {
    int rest = n;
    auto digit = [&rest](int base) {
      int d = rest % base;
      rest /= base;
      return d;
    };
    Step step = digit(2) == 0 ? kFirst : kSecond;
    int flags = digit(16);
    Facts f;
    f.has_original = flags & 1;
    f.target_is_original = (flags & 2) && f.has_original;
    f.target_is_anothers_original = (flags & 4) && !f.target_is_original;
    f.original_is_anothers_target = (flags & 8) && f.has_original;
    Taker taker = takers[digit(3)];
    f.taker = f.original_is_anothers_target ? taker : Taker::kUnknown;
    f.target = places[digit(5)];
    f.queued = places[digit(5)];
    At original = places[digit(5)];
    f.original = f.has_original ? original : kNo;
    At returner_queued = places[digit(5)];
    f.returner_queued = f.target_is_anothers_original ? returner_queued : kNo;
    f.tags_at_target = tags[digit(3)];
    f.tags_at_original = tags[digit(3)];
    if (step == kSecond && !f.has_original) continue;
    worlds.push_back({step, f});
  }
  return worlds;
}

// Asks the decision, answering each question from `all`. Returns the verdict
// and how many questions it asked; a question asked twice fails the test.
Verdict DecideAsking(const World& w, int& questions) {
  Facts known;
  known.has_original = w.all.has_original;
  known.target_is_original = w.all.target_is_original;
  known.target_is_anothers_original = w.all.target_is_anothers_original;
  known.original_is_anothers_target = w.all.original_is_anothers_target;
  known.taker = w.all.taker;
  questions = 0;
  for (;;) {
    Decision decision = Decide(w.step, known);
    if (decision.question == Question::kNone) return decision.verdict;
    ++questions;
    switch (decision.question) {
      case Question::kNone: break;  // returned above
      case Question::kLookAtTarget: EXPECT_EQ(known.target, At::kUnknown); known.target = w.all.target; break;
      case Question::kLookAtQueued: EXPECT_EQ(known.queued, At::kUnknown); known.queued = w.all.queued; break;
      case Question::kLookAtOriginal:
        EXPECT_EQ(known.original, At::kUnknown);
        EXPECT_TRUE(w.all.has_original);
        known.original = w.all.original;
        break;
      case Question::kLookAtReturnerQueued:
        EXPECT_EQ(known.returner_queued, At::kUnknown);
        EXPECT_TRUE(w.all.target_is_anothers_original);
        known.returner_queued = w.all.returner_queued;
        break;
      case Question::kReadTagsAtTarget:
        EXPECT_EQ(known.tags_at_target, Tags::kUnknown);
        EXPECT_TRUE(w.all.target == kFile || w.all.target == kOther);
        known.tags_at_target = w.all.tags_at_target;
        break;
      case Question::kReadTagsAtOriginal:
        EXPECT_EQ(known.tags_at_original, Tags::kUnknown);
        EXPECT_EQ(w.all.original, kFile);
        EXPECT_TRUE(w.all.original_is_anothers_target);
        EXPECT_EQ(w.all.taker, Taker::kUnknown);
        known.tags_at_original = w.all.tags_at_original;
        break;
    }
    if (questions > 6) {
      ADD_FAILURE() << "the decision asks without end";
      return Verdict::kGone;
    }
  }
}

// What holds for every folder state: a question is asked only once and only
// about a name that is there; asking changes nothing (the decision with
// every fact known is the same); nothing is renamed from a name where no
// file stands; "already back" and "waits" need the file at that very name.
TEST(UndoDecision, EveryStateGetsOneVerdictThatItsFactsAllow) {
  for (const World& w : EveryWorld()) {
    int questions = 0;
    Verdict action = DecideAsking(w, questions);
    if (::testing::Test::HasFailure()) return;
    const Facts& f = w.all;
    EXPECT_EQ(Decide(w.step, f), Decision(action));
    bool at_source = w.step == kFirst ? (f.target == kFile || f.target == kOther)
                                      : (f.queued == kFile || f.queued == kOther);
    switch (action) {
      case Verdict::kRenameBack: EXPECT_TRUE(at_source); break;
      case Verdict::kWait:
        EXPECT_EQ(w.step, kFirst);
        EXPECT_TRUE(f.has_original && (f.queued == kFile || f.queued == kOther));
        break;
      case Verdict::kAlreadyBack:
        EXPECT_EQ(f.has_original ? f.original : f.queued, kFile);  // the exact bytes of the name
        break;
      case Verdict::kTaken: EXPECT_TRUE(!f.has_original && f.queued == kOther); break;
      case Verdict::kDirectory: EXPECT_EQ(w.step == kFirst ? f.target : f.queued, kDir); break;
      case Verdict::kUnknown:
        EXPECT_TRUE(f.tags_at_target == Tags::kUnreadable || f.tags_at_original == Tags::kUnreadable);
        break;
      case Verdict::kGone: break;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
