// The finish's log as the undo reads it (vocabulary/finish_log.h), and the
// finish's steps joined to the run's plan (runlog/plan.h, AddFinishSteps).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runlog/plan.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/name_rules.h"

namespace {

const std::string kRenaming(kRenamingLog.view());
const std::string kCopy(kCopyLog.view());
const std::string kNotRenamed(kNotRenamedLog.view());
const std::string kRequeue(kRequeueLog.view());

std::string Renaming(const std::string& q, const std::string& f, const std::string& copy = {}) {
  return q + ": " + kRenaming + f + (copy.empty() ? "" : kCopy + copy) + "\"\r\n";
}
std::string NotRenamed(const std::string& q, const std::string& f) { return q + ": " + kNotRenamed + f + "\"!\r\n"; }
std::string Requeue(const std::string& t, const std::string& q) { return t + ": " + kRequeue + q + "\"\r\n"; }

TEST(FinishLog, LinesReadBack) {
  RunLogStamp stamp;
  stamp.Add("Melotrim 0.2 log\r\n");
  FinishLine line = ReadFinishLine(StampLine(stamp));
  EXPECT_EQ(line.kind, FinishLineKind::kStamp);
  EXPECT_EQ(line.stamp, stamp);
  EXPECT_EQ(RunLogStamp{}.hash, 0xcbf29ce484222325u);
  RunLogStamp a;
  a.Add("a");
  EXPECT_EQ(a.hash, 0xaf63dc4c8601ec8cu);  // FNV-1a 64 of "a"

  struct Case {
    std::string text;
    FinishLineKind kind;
    std::string queued, target;
    std::string copy_of = "";
  };
  const std::vector<Case> cases = {
      {Renaming("a.mid._mlt_", "A - B (2).mid"), FinishLineKind::kRenaming, "a.mid._mlt_", "A - B (2).mid"},
      {Renaming("a.mid._mlt_", "A - B (2).mid", "A - B.mid"), FinishLineKind::kRenaming, "a.mid._mlt_",
       "A - B (2).mid", "A - B.mid"},
      {Renaming("x: y \"z\".mid._mlt_", "x.mid"), FinishLineKind::kRenaming, "x: y \"z\".mid._mlt_", "x.mid"},
      // A queued name that starts as a stamp line does (on Linux ':' may stand in a name).
      {Renaming(std::string(kStampStart.view()) + "1.mid._mlt_", "x.mid"), FinishLineKind::kRenaming,
       std::string(kStampStart.view()) + "1.mid._mlt_", "x.mid"},
      {NotRenamed("a.mid._mlt_", "a.mid"), FinishLineKind::kNotRenamed, "a.mid._mlt_", "a.mid"},
      {Requeue("A - B.mid", "a.mid._mlt_"), FinishLineKind::kRequeue, "A - B.mid", "a.mid._mlt_"},
      {Requeue("A - B.mid", "a.mid._mlt_").substr(0, 30), FinishLineKind::kOther, "", ""},
      {"a.mid._mlt_: " + kRenaming + "cut", FinishLineKind::kOther, "", ""},
      {": " + kRenaming + "x.mid\"", FinishLineKind::kOther, "", ""},
      {"garbage", FinishLineKind::kOther, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text.substr(0, c.text.size() - (EndsWith(c.text, "\r\n") ? 2 : 0));
    FinishLine got = ReadFinishLine(text);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.queued, c.queued);
    EXPECT_EQ(got.target, c.target);
    EXPECT_EQ(got.copy_of, c.copy_of);
  }
}

bool Plain(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }

const std::string kRunLog =
    "Melotrim 0.2 log\r\n"
    "a.mid: \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n"
    "b.mid: \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n"
    "\xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe0 \xe8\xec\xe5\xfe\xf9\xe8\xf5\xf1\xff \xf4\xe0\xe9\xeb\xee\xe2...\r\n"
    "b.mid._mlt_: \xef\xe5\xf0\xe5\xe8\xec\xe5\xed\xee\xe2\xe0\xed \xe2 \"B - b.mid\"\r\n";

struct Step {
  std::string original, queued, target;
  bool by_finish;
  bool operator==(const Step&) const = default;
};

std::vector<Step> Steps(const UndoPlan& plan) {
  std::vector<Step> out;
  for (std::uint32_t i : plan.renamed) {
    const UndoFile& f = plan.files[i];
    std::string queued;
    QueuedName(f, queued);
    out.push_back({std::string(f.original), queued, std::string(f.target), f.by_finish});
  }
  return out;
}

TEST(FinishLog, StepsJoinTheRunsPlan) {
  struct Case {
    const char* what;
    std::string finish;
    std::vector<Step> steps;  // finish steps first, then the run's
    std::vector<int> refused = {};  // lines of the finish's log the undo says it refuses
  };
  const Step run_b{"b.mid", "b.mid._mlt_", "B - b.mid", false};
  const std::vector<Case> cases = {
      {"a file the run left queued", Renaming("a.mid._mlt_", "a.mid"),
       {{"a.mid", "a.mid._mlt_", "a.mid", true}, run_b}},
      {"a file queued before the run", Renaming("old.mid._mlt_", "O - 1 (2).mid", "O - 1.mid"),
       {{"", "old.mid._mlt_", "O - 1 (2).mid", true}, run_b}},
      {"a renaming taken back by its failure line",
       Renaming("a.mid._mlt_", "A (2).mid") + NotRenamed("a.mid._mlt_", "A (2).mid") + Renaming("a.mid._mlt_", "a.mid"),
       {{"a.mid", "a.mid._mlt_", "a.mid", true}, run_b}},
      {"a renaming whose rename never came (a kill): the folder tells", Renaming("a.mid._mlt_", "A (2).mid"),
       {{"a.mid", "a.mid._mlt_", "A (2).mid", true}, run_b}},
      {"the last renaming from a queued name stands (a finish after an undo)",
       Renaming("a.mid._mlt_", "A (2).mid") + Renaming("a.mid._mlt_", "A (3).mid"),
       {{"a.mid", "a.mid._mlt_", "A (3).mid", true}, run_b}},
      {"the last renaming to a name stands",
       Renaming("a.mid._mlt_", "X.mid") + Renaming("old.mid._mlt_", "X.mid"),
       {{"", "old.mid._mlt_", "X.mid", true}, run_b}},
      {"not a second target for a file the run renamed", Renaming("b.mid._mlt_", "b.mid"), {run_b}},
      {"not a target the run gave", Renaming("a.mid._mlt_", "B - b.mid"), {run_b}},
      {"not a name that leads out of the folder", Renaming("a.mid._mlt_", "../a.mid"), {run_b}, {1}},
      {"not a name with a control byte", Renaming("a.mid._mlt_", "A\x1b[2J.mid") + Renaming("x\r._mlt_", "x"),
       {run_b}, {1, 2}},
      // A log written by hand, or by a finish that gave them: the undo would
      // take its own log, or the run's, for the file.
      {"not a name the programs keep",
       Renaming("a.mid._mlt_", "_MID_UNDO_LOG.TXT") + Renaming("old.mid._mlt_", "_mid_rename_log.txt .") +
           Renaming("c.mid._mlt_", "c.mid"),
       {{"", "c.mid._mlt_", "c.mid", true}, run_b}, {1, 2}},
      {"not from a name that is not queued", Renaming("a.mid", "c.mid"), {run_b}, {1}},
      {"a last line cut short gives nothing", Renaming("a.mid._mlt_", "a.mid").substr(0, 20), {run_b}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoPlan plan = MakePlan(kRunLog, Plain, NameFold::Identity());
    std::string finish = c.finish;
    AddFinishSteps(plan, finish, Plain);
    EXPECT_EQ(Steps(plan), c.steps);
    EXPECT_EQ(plan.finish_refused, c.refused);
    for (std::uint32_t i : plan.renamed) EXPECT_EQ(plan.FileWithTarget(plan.files[i].target), &plan.files[i]);
  }
}

// A run over a named folder: "B - b.mid" (its tags give that name) and
// two files of its song, x.mid and n.mid; the run named x.mid first.
const std::string kNamedFolderRun =
    "Melotrim 0.2 log\r\n"
    "B - b.mid: \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n"
    "x.mid: \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n"
    "n.mid: \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n"
    "\xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe0 \xe8\xec\xe5\xfe\xf9\xe8\xf5\xf1\xff \xf4\xe0\xe9\xeb\xee\xe2...\r\n"
    "x.mid._mlt_: \xef\xe5\xf0\xe5\xe8\xec\xe5\xed\xee\xe2\xe0\xed \xe2 \"B - b.mid\"\r\n";

TEST(FinishLog, AFileTakenBackIntoTheQueue) {
  struct Case {
    const char* what;
    std::string finish;
    bool requeued;
    std::string after;  // the name the finish then gave x.mid
    bool given_back;    // the finish gave "B - b.mid" to another file then
    std::vector<Step> steps;
    std::vector<int> refused = {};
  };
  const Step run_x{"x.mid", "x.mid._mlt_", "B - b.mid", false};
  const Step n_named{"n.mid", "n.mid._mlt_", "B - b (3).mid", true};
  const std::vector<Case> cases = {
      {"the name back to its file, the holder numbered",
       Requeue("B - b.mid", "x.mid._mlt_") + Renaming("B - b.mid._mlt_", "B - b.mid") +
           Renaming("x.mid._mlt_", "B - b (2).mid") + Renaming("n.mid._mlt_", "B - b (3).mid"),
       true, "B - b (2).mid", true, {n_named, run_x}},
      {"killed after the line, before its rename: the folder tells", Requeue("B - b.mid", "x.mid._mlt_"), true, "",
       false, {run_x}},
      {"the holder's name given to a file that had another",
       Requeue("B - b.mid", "x.mid._mlt_") + Renaming("n.mid._mlt_", "B - b.mid"), true, "", true,
       {{"n.mid", "n.mid._mlt_", "B - b.mid", true}, run_x}},
      {"taken back by its failure line: no step from the queued name, no target given",
       Requeue("B - b.mid", "x.mid._mlt_") + NotRenamed("B - b.mid", "x.mid._mlt_") +
           Renaming("x.mid._mlt_", "B - b (2).mid") + Renaming("B - b.mid._mlt_", "B - b.mid"),
       false, "", false, {run_x}},
      {"not to another file's queued name", Requeue("B - b.mid", "n.mid._mlt_"), false, "", false, {run_x}},
      {"not from a name the run gave no file", Requeue("X - y.mid", "x.mid._mlt_"), false, "", false, {run_x}},
      {"not to a name that is not queued", Requeue("B - b.mid", "x.mid"), false, "", false, {run_x}, {1}},
      {"no step from the holder's queued name without the line", Renaming("x.mid._mlt_", "B - b (2).mid"), false,
       "", false, {run_x}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoPlan plan = MakePlan(kNamedFolderRun, Plain, NameFold::Identity());
    std::string finish = c.finish;
    AddFinishSteps(plan, finish, Plain);
    const UndoFile* x = plan.FileWithOriginal("x.mid");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->requeued, c.requeued);
    EXPECT_EQ(x->after, c.after);
    EXPECT_EQ(x->given_back, c.given_back);
    EXPECT_EQ(Steps(plan), c.steps);
    EXPECT_EQ(plan.finish_refused, c.refused);
    EXPECT_EQ(plan.FileWithTarget("B - b.mid"), x);  // the run's holder stays found by its target
  }
}

}  // namespace
