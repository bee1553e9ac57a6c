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
  Action action;
};

// Facts of a file with an original (queued by the run).
Facts Queued(Facts f) {
  f.has_original = true;
  return f;
}

const Row kRows[] = {
    // First step: T back to Q.
    {"nothing looked at yet", kFirst, {}, Action::kLookAtTarget},
    {"a directory at T", kFirst, {.target = kDir}, Action::kDirectory},
    {"nothing at T: look at Q", kFirst, {.target = kNo}, Action::kLookAtQueued},
    {"waiting at Q", kFirst, Queued({.target = kNo, .queued = kFile}), Action::kWait},
    {"waiting at Q in another spelling", kFirst, Queued({.target = kNo, .queued = kOther}), Action::kWait},
    {"queued before the run, back at Q", kFirst, {.target = kNo, .queued = kFile}, Action::kAlreadyBack},
    {"queued before the run, Q held in another spelling", kFirst, {.target = kNo, .queued = kOther},
     Action::kTaken},
    {"queued before the run, at none of its names", kFirst, {.target = kNo, .queued = kNo}, Action::kGone},
    {"nothing at T or Q: look at O", kFirst, Queued({.target = kNo, .queued = kNo}), Action::kLookAtOriginal},
    {"back at O", kFirst, Queued({.target = kNo, .queued = kNo, .original = kFile}), Action::kAlreadyBack},
    {"a directory at Q, back at O", kFirst, Queued({.target = kNo, .queued = kDir, .original = kFile}),
     Action::kAlreadyBack},
    {"O held in another spelling", kFirst, Queued({.target = kNo, .queued = kNo, .original = kOther}),
     Action::kGone},
    {"a directory at O", kFirst, Queued({.target = kNo, .queued = kNo, .original = kDir}), Action::kGone},
    {"at none of its names", kFirst, Queued({.target = kNo, .queued = kNo, .original = kNo}), Action::kGone},
    {"a file at O, which the run gave another: read its tags", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile}),
     Action::kReadTagsAtOriginal},
    {"the other file stands at O", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Action::kGone},
    {"this file stands at O", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kOther}),
     Action::kAlreadyBack},
    {"the file at O cannot be read", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kUnreadable}),
     Action::kUnknown},
    // The taker's first step came before and tells, without its tags: two
    // files of the same tags, one named so by the run, the other left queued.
    {"this undo moved the taker off O", kFirst,
     Queued({.original_is_anothers_target = true, .taker = Taker::kAway, .target = kNo, .queued = kNo,
             .original = kFile}),
     Action::kAlreadyBack},
    {"this undo could not move the taker off O", kFirst,
     Queued({.original_is_anothers_target = true, .taker = Taker::kThere, .target = kNo, .queued = kNo,
             .original = kFile}),
     Action::kGone},

    // A file at T, no other file of the run goes there: it is this one.
    {"at T", kFirst, Queued({.target = kFile}), Action::kRenameBack},
    {"at T in another spelling", kFirst, Queued({.target = kOther}), Action::kRenameBack},
    {"queued before the run, at T", kFirst, {.target = kFile}, Action::kRenameBack},

    // T and O one entry: the run named the file as it was, or changed
    // only its letter case; the spelling on the disk tells.
    {"T is O: look at O's spelling", kFirst, Queued({.target_is_original = true, .target = kFile}),
     Action::kLookAtOriginal},
    {"T is O byte for byte", kFirst, Queued({.target_is_original = true, .target = kFile, .original = kFile}),
     Action::kAlreadyBack},
    {"only case changed, spelled as T", kFirst,
     Queued({.target_is_original = true, .target = kFile, .original = kOther}), Action::kRenameBack},
    {"only case changed, spelled as O", kFirst,
     Queued({.target_is_original = true, .target = kOther, .original = kFile}), Action::kAlreadyBack},
    {"only case changed, spelled as neither", kFirst,
     Queued({.target_is_original = true, .target = kOther, .original = kOther}), Action::kRenameBack},

    // Another file of the run comes back to T: which one stands there?
    {"T shared: look at the returner's Q", kFirst, Queued({.target_is_anothers_original = true, .target = kFile}),
     Action::kLookAtReturnerQueued},
    {"the returner waits at its Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kFile}), Action::kRenameBack},
    {"the returner is not at its Q: look at this file's Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kNo}), Action::kLookAtQueued},
    {"this file waits at Q: the returner came back", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kFile, .returner_queued = kNo}),
     Action::kWait},
    {"neither waits: look at O", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .returner_queued = kNo}),
     Action::kLookAtOriginal},
    {"this file is back at O: the returner came back", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kFile,
             .returner_queued = kNo}),
     Action::kAlreadyBack},
    {"a file at O that the run gave a third file", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo}),
     Action::kReadTagsAtOriginal},
    {"the third file stands at O: read the tags at T", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo, .tags_at_original = Tags::kRunsName}),
     Action::kReadTagsAtTarget},
    {"nothing at O: read the tags at T", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo}),
     Action::kReadTagsAtTarget},
    {"the tags at T are this file's: it stands there", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kRunsName}),
     Action::kRenameBack},
    {"other tags at T: the returner stands there", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kOther}),
     Action::kGone},
    {"the file at T cannot be read", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .tags_at_target = Tags::kUnreadable}),
     Action::kUnknown},
    {"the file at O cannot be read", kFirst,
     Queued({.target_is_anothers_original = true, .original_is_anothers_target = true, .target = kFile,
             .queued = kNo, .original = kFile, .returner_queued = kNo, .tags_at_original = Tags::kUnreadable}),
     Action::kUnknown},
    // melotrim-finish's names (target_by_finish): the step F back to Q.
    // The finish never gives a name the run's log gives another file, so
    // its steps meet no shared name; the places alone decide.
    {"finish: at F, waits to go back to Q", kFirst, Queued({.target = kFile, .target_by_finish = true}),
     Action::kRenameBack},
    {"finish: killed before its rename, the file at Q", kFirst,
     Queued({.target = kNo, .queued = kFile, .target_by_finish = true}), Action::kWait},
    {"finish: queued before the run, back at Q", kFirst,
     {.target = kNo, .queued = kFile, .target_by_finish = true}, Action::kAlreadyBack},
    {"finish: F is the file's own O, spelled so", kFirst,
     Queued({.target_is_original = true, .target = kFile, .original = kFile, .target_by_finish = true}),
     Action::kAlreadyBack},
    {"finish: at none of its names", kFirst,
     Queued({.target = kNo, .queued = kNo, .original = kNo, .target_by_finish = true}), Action::kGone},
    {"finish: F shared (a log written otherwise), neither is elsewhere: the file is left", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .queued = kNo, .original = kNo,
             .returner_queued = kNo, .target_by_finish = true}),
     Action::kUnknown},
    {"finish: F shared, the returner waits at its Q", kFirst,
     Queued({.target_is_anothers_original = true, .target = kFile, .returner_queued = kFile,
             .target_by_finish = true}),
     Action::kRenameBack},
    {"finish: the finish gave O to another (a log written otherwise): the file is left", kSecond,
     Queued({.original_is_anothers_target = true, .queued = kNo, .original = kFile, .taker_by_finish = true}),
     Action::kUnknown},
    {"queued before the run, T shared, nothing at Q", kFirst,
     {.target_is_anothers_original = true, .target = kFile, .queued = kNo, .returner_queued = kNo},
     Action::kReadTagsAtTarget},

    // A link, FIFO, socket or device is no file of the run: where a step
    // starts, nothing of the run is there; where a file goes, the rename
    // finds the name taken.
    {"a link at T: look at Q", kFirst, Queued({.target = kLink}), Action::kLookAtQueued},
    {"a link at T, waiting at Q", kFirst, Queued({.target = kLink, .queued = kFile}), Action::kWait},
    {"a link at T and Q: look at O", kFirst, Queued({.target = kLink, .queued = kLink}), Action::kLookAtOriginal},
    {"a link at T, back at O", kFirst, Queued({.target = kLink, .queued = kNo, .original = kFile}),
     Action::kAlreadyBack},
    {"a link at T, Q and O", kFirst, Queued({.target = kLink, .queued = kLink, .original = kLink}), Action::kGone},
    {"queued before the run, a link at T and Q", kFirst, {.target = kLink, .queued = kLink}, Action::kGone},
    {"T is O, a link there", kFirst, Queued({.target_is_original = true, .target = kLink, .queued = kNo,
                                             .original = kLink}),
     Action::kGone},
    {"a link at T shared with the returner: no tags read", kFirst,
     Queued({.target_is_anothers_original = true, .target = kLink, .queued = kNo, .original = kNo}),
     Action::kGone},
    {"a link at O, which the run gave another: no tags read", kFirst,
     Queued({.original_is_anothers_target = true, .target = kNo, .queued = kNo, .original = kLink}), Action::kGone},
    {"at T, a link at Q: the rename finds Q taken", kFirst, Queued({.target = kFile, .queued = kLink}),
     Action::kRenameBack},

    // Second step: Q back to O.
    {"second step: look at Q", kSecond, Queued({}), Action::kLookAtQueued},
    {"a directory at Q", kSecond, Queued({.queued = kDir}), Action::kDirectory},
    {"at Q", kSecond, Queued({.queued = kFile}), Action::kRenameBack},
    {"at Q in another spelling", kSecond, Queued({.queued = kOther}), Action::kRenameBack},
    {"at Q, O held: the rename finds it", kSecond, Queued({.queued = kFile, .original = kFile}),
     Action::kRenameBack},
    {"nothing at Q: look at O", kSecond, Queued({.queued = kNo}), Action::kLookAtOriginal},
    {"back at O", kSecond, Queued({.queued = kNo, .original = kFile}), Action::kAlreadyBack},
    {"not found", kSecond, Queued({.queued = kNo, .original = kNo}), Action::kGone},
    {"O held in another spelling", kSecond, Queued({.queued = kNo, .original = kOther}), Action::kGone},
    {"a link at Q: look at O", kSecond, Queued({.queued = kLink}), Action::kLookAtOriginal},
    {"a link at Q, back at O", kSecond, Queued({.queued = kLink, .original = kFile}), Action::kAlreadyBack},
    {"a link at Q and at O", kSecond, Queued({.queued = kLink, .original = kLink}), Action::kGone},
    {"the file the run gave O stands there", kSecond,
     Queued({.original_is_anothers_target = true, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Action::kGone},
    {"the file the run gave O was moved off it, tags or not", kSecond,
     Queued({.original_is_anothers_target = true, .taker = Taker::kAway, .queued = kNo, .original = kFile,
             .tags_at_original = Tags::kRunsName}),
     Action::kAlreadyBack},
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

// Asks the decision, answering each question from `all`. Returns the action
// and how many questions it asked; a question asked twice fails the test.
Action DecideAsking(const World& w, int& questions) {
  Facts known;
  known.has_original = w.all.has_original;
  known.target_is_original = w.all.target_is_original;
  known.target_is_anothers_original = w.all.target_is_anothers_original;
  known.original_is_anothers_target = w.all.original_is_anothers_target;
  known.taker = w.all.taker;
  questions = 0;
  for (;;) {
    Action action = Decide(w.step, known);
    if (!IsQuestion(action)) return action;
    ++questions;
    switch (action) {
      case Action::kLookAtTarget: EXPECT_EQ(known.target, At::kUnknown); known.target = w.all.target; break;
      case Action::kLookAtQueued: EXPECT_EQ(known.queued, At::kUnknown); known.queued = w.all.queued; break;
      case Action::kLookAtOriginal:
        EXPECT_EQ(known.original, At::kUnknown);
        EXPECT_TRUE(w.all.has_original);
        known.original = w.all.original;
        break;
      case Action::kLookAtReturnerQueued:
        EXPECT_EQ(known.returner_queued, At::kUnknown);
        EXPECT_TRUE(w.all.target_is_anothers_original);
        known.returner_queued = w.all.returner_queued;
        break;
      case Action::kReadTagsAtTarget:
        EXPECT_EQ(known.tags_at_target, Tags::kUnknown);
        EXPECT_TRUE(w.all.target == kFile || w.all.target == kOther);
        known.tags_at_target = w.all.tags_at_target;
        break;
      case Action::kReadTagsAtOriginal:
        EXPECT_EQ(known.tags_at_original, Tags::kUnknown);
        EXPECT_EQ(w.all.original, kFile);
        EXPECT_TRUE(w.all.original_is_anothers_target);
        EXPECT_EQ(w.all.taker, Taker::kUnknown);
        known.tags_at_original = w.all.tags_at_original;
        break;
      default: break;
    }
    if (questions > 6) {
      ADD_FAILURE() << "the decision asks without end";
      return action;
    }
  }
}

// What holds for every folder state: a question is asked only once and only
// about a name that is there; asking changes nothing (the decision with
// every fact known is the same); nothing is renamed from a name where no
// file stands; "already back" and "waits" need the file at that very name.
TEST(UndoDecision, EveryStateGetsOneActionThatItsFactsAllow) {
  for (const World& w : EveryWorld()) {
    int questions = 0;
    Action action = DecideAsking(w, questions);
    if (::testing::Test::HasFailure()) return;
    const Facts& f = w.all;
    EXPECT_EQ(Decide(w.step, f), action);
    bool at_source = w.step == kFirst ? (f.target == kFile || f.target == kOther)
                                      : (f.queued == kFile || f.queued == kOther);
    switch (action) {
      case Action::kRenameBack: EXPECT_TRUE(at_source); break;
      case Action::kWait:
        EXPECT_EQ(w.step, kFirst);
        EXPECT_TRUE(f.has_original && (f.queued == kFile || f.queued == kOther));
        break;
      case Action::kAlreadyBack:
        EXPECT_EQ(f.has_original ? f.original : f.queued, kFile);  // the exact bytes of the name
        break;
      case Action::kTaken: EXPECT_TRUE(!f.has_original && f.queued == kOther); break;
      case Action::kDirectory: EXPECT_EQ(w.step == kFirst ? f.target : f.queued, kDir); break;
      case Action::kUnknown:
        EXPECT_TRUE(f.tags_at_target == Tags::kUnreadable || f.tags_at_original == Tags::kUnreadable);
        break;
      case Action::kGone: break;
      default: ADD_FAILURE() << "a question as the answer"; break;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
