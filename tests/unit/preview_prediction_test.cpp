// melotrim-preview's predictions as pure functions: the run's outcome of
// each file from a trace of its passes over the picture, and the finish's
// forecast over every order from its record of one order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foresight/finish_forecast.h"
#include "foresight/picture.h"
#include "foresight/run_prediction.h"

namespace {

// A picture of named entries (as they stand after the passes: `now`, and
// before the run: `original`), with no trace yet.
void Build(Picture& picture, const std::vector<std::pair<std::string, std::string>>& entries) {
  picture.at = NameIndex(picture.fold);
  for (const auto& [now, original] : entries) {
    int i = static_cast<int>(picture.entries.size());
    picture.entries.push_back({now, original, EntryKind::kFile, true, false, false});
    picture.entries.back().indexed = picture.at.Add(i, now, NameNow{&picture});
  }
}

struct Event {
  Phase phase;
  Call call;
  int entry;
  bool ok = false;
  int other = -1;
  const char* name = "";  // kRename: the new name; kHeadOpen: the scan's target (empty: no name made)
  int count = 1024;       // kHeadOpen: the bytes read
  IoResult code = 0;
  HeadLook head = HeadLook::kRead;
  bool by_run = false;    // kRename: `other` holds the name under a name this run gave it
};

void Add(Picture& picture, const Event& e) {
  TraceEvent event;
  event.phase = e.phase;
  event.call = e.call;
  event.entry = e.entry;
  event.ok = e.ok;
  event.other = e.other;
  event.code = e.code;
  event.head = e.head;
  event.other_made_by_run = e.by_run;
  event.head_count = static_cast<std::uint16_t>(e.count);
  std::string_view name = e.name;
  event.name_made = e.call == Call::kHeadOpen && !name.empty();
  event.name_at = static_cast<std::uint32_t>(picture.names.size());
  event.name_size = static_cast<std::uint16_t>(name.size());
  picture.names.append(name);
  picture.trace.push_back(event);
}

constexpr Phase kQ = Phase::kQueueing;
constexpr Phase kR = Phase::kRenaming;

// The events of a "*.mid" file queued, then met by the renaming pass with
// the head `target` (empty: no tags) and `rename` (nullptr: none).
void Queued(Picture& picture, int entry, const char* target, int count = 1024) {
  NoteListed(picture.entries[entry], kQ);
  NoteExists(picture.entries[entry], kQ, true);
  Add(picture, {kQ, Call::kRename, entry, true});
  NoteListed(picture.entries[entry], kR);
  NoteExists(picture.entries[entry], kR, true);
  Add(picture, {kR, Call::kHeadOpen, entry, false, -1, target, count});
}

TEST(PreviewRun, EachFileItsFateFromTheTrace) {
  Picture picture;
  Build(picture, {{"A - B.mid", "named.mid"},  {"a.mid._mlt_", "a.mid"},   {"s.mid._mlt_", "s.mid"},
                  {"Taken.mid", "Taken.mid"},  {"t.mid._mlt_", "t.mid"},   {"C - D.mid", "x.mid"},
                  {"y.mid._mlt_", "y.mid"},    {"r.mid._mlt_", "r.mid"},   {"q.mid", "q.mid"},
                  {"q.mid._mlt_", "q.mid._mlt_"}, {"w.mid._mlt_", "w.mid"}, {"gone.mid", "gone.mid"},
                  {"notes.txt", "notes.txt"}});
  Add(picture, {Phase::kStart, Call::kLogCreate, -1, true});
  Queued(picture, 0, "A - B.mid");
  Add(picture, {kR, Call::kRename, 0, true, -1, "A - B.mid"});
  Queued(picture, 1, "");            // no tags
  Queued(picture, 2, "", 600);       // too short
  Queued(picture, 4, "Taken.mid");   // a name held before the run
  Add(picture, {kR, Call::kRename, 4, false, 3, "Taken.mid"});
  Queued(picture, 5, "C - D.mid");   // two files claim one name: a tie
  Add(picture, {kR, Call::kRename, 5, true, -1, "C - D.mid"});
  Queued(picture, 6, "C - D.mid");
  Add(picture, {kR, Call::kRename, 6, false, 5, "C - D.mid", 1024, 0, HeadLook::kRead, true});
  Queued(picture, 7, "E:F.mid");     // the renaming pass refuses the name: no rename
  NoteListed(picture.entries[8], kQ);
  NoteExists(picture.entries[8], kQ, true);
  Add(picture, {kQ, Call::kRename, 8, false, 9});  // its queued name exists
  NoteListed(picture.entries[10], kQ);
  NoteExists(picture.entries[10], kQ, true);
  Add(picture, {kQ, Call::kRename, 10, true});
  NoteListed(picture.entries[10], kR);
  NoteExists(picture.entries[10], kR, true);
  Add(picture, {kR, Call::kHeadOpen, 10, false, -1, "", 0, 5, HeadLook::kReadOnly});  // ends a run
  NoteListed(picture.entries[11], kQ);
  NoteExists(picture.entries[11], kQ, false);  // gone since the look

  struct Row {
    int entry;
    Fate fate;
    std::string target = "";
    std::vector<int> tie = {};
  };
  const std::vector<Row> rows = {
      {3, Fate::kNotFound},  // never met by the passes (here: no events)
      {1, Fate::kNoTags},
      {11, Fate::kNotFound},
      {0, Fate::kRenamed, "A - B.mid"},
      {8, Fate::kQueueTaken},
      {9, Fate::kNotFound},
      {7, Fate::kRefused, "E:F.mid"},
      {2, Fate::kShort},
      {4, Fate::kTakenBefore, "Taken.mid"},
      {10, Fate::kEndsHere},
      {5, Fate::kTie, "C - D.mid", {5, 6}},
      {6, Fate::kTie, "C - D.mid", {5, 6}},
  };
  std::vector<Prediction> predictions = PredictRun(picture);
  // In the order of the names before the run; "notes.txt" is no file of a run.
  ASSERT_EQ(predictions.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(picture.entries[static_cast<std::size_t>(rows[k].entry)].original);
    EXPECT_EQ(predictions[k].entry, rows[k].entry);
    EXPECT_EQ(predictions[k].fate, rows[k].fate);
    if (!rows[k].target.empty()) {
      EXPECT_EQ(predictions[k].target, rows[k].target);
    }
    EXPECT_EQ(predictions[k].tie, rows[k].tie);
  }
  EXPECT_EQ(predictions[9].head, HeadLook::kReadOnly);
  EXPECT_EQ(predictions[9].code, 5);
  EXPECT_EQ(RunEnds(predictions), 1);

  // Copies: a tie of one content, a file taken by its own copy.
  std::map<std::string, std::string> bytes = {{"x.mid", "1"}, {"y.mid", "1"}, {"t.mid", "2"}, {"Taken.mid", "2"}};
  MarkCopies(picture, predictions,
             [&](const std::string& a, const std::string& b) { return bytes.count(a) && bytes[a] == bytes[b]; });
  EXPECT_TRUE(predictions[10].copy);  // the tie: x.mid and y.mid
  EXPECT_TRUE(predictions[11].copy);
  EXPECT_TRUE(predictions[8].copy);   // t.mid, held by Taken.mid
  EXPECT_FALSE(predictions[1].copy);
}

// The finish's forecast: a song's files, the run's tie over its plain
// name, and the finish's record of the picture's one order.
struct ForecastCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;  // now, before the run
  std::map<std::string, std::string> bytes;                  // before the run -> content
  std::vector<int> tie;                                      // the run's tie over "S - T.mid" (entries)
  std::vector<FinishOutcome> outcomes;
  std::map<int, std::vector<std::string>> names;             // entry -> every name it may end under
  Range renamed, copies;
};

FinishOutcome Renamed(const char* queued, const char* given, bool copy = false) {
  FinishOutcome o;
  o.queued = queued;
  o.given = given;
  o.song = "S - T.mid";
  o.from_tags = true;
  if (copy) o.copy_of = "S - T.mid";
  return o;
}

FinishOutcome Requeued(const char* from, const char* as) {
  FinishOutcome o;
  o.queued = from;
  o.requeued_as = as;
  o.song = "S - T.mid";
  return o;
}

TEST(PreviewFinish, EveryNameAFileMayEndUnder) {
  const std::vector<ForecastCase> cases = {
      {"a named folder: each keeps its name, whichever the run names",
       {{"S - T.mid", "S - T.mid"}, {"S - T (2).mid", "S - T (2).mid"}},
       {{"S - T.mid", "a"}, {"S - T (2).mid", "b"}},
       {0, 1},
       {Requeued("S - T.mid", "S - T (2).mid._mlt_"), Renamed("S - T (2).mid._mlt_", "S - T (2).mid"),
        Renamed("S - T.mid._mlt_", "S - T.mid")},
       {{0, {"S - T.mid"}}, {1, {"S - T (2).mid"}}},
       {1, 2},  // the run names the plain one: one rename; else the other is taken back too
       {0, 0}},
      {"newcomers share the names left, a keeper keeps its number",
       {{"S - T.mid", "new 1.mid"}, {"S - T (2).mid", "new 2.mid"}, {"S - T (4).mid", "S - T (4).mid"},
        {"S - T (3).mid", "new 3.mid"}},
       {{"new 1.mid", "n1"}, {"new 2.mid", "n2"}, {"new 3.mid", "n3"}, {"S - T (4).mid", "k"}},
       {0, 1, 2, 3},
       {Renamed("new 2.mid._mlt_", "S - T (2).mid"), Renamed("S - T (4).mid._mlt_", "S - T (4).mid"),
        Renamed("new 3.mid._mlt_", "S - T (3).mid")},
       {{0, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}},
        {1, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}},
        {2, {"S - T (4).mid"}},
        {3, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}}},
       {3, 4},  // the keeper of (4) may win the tie and be taken back
       {0, 0}},
      {"three copies byte for byte: whichever is named, the other two are copies",
       {{"S - T.mid", "t.mid"}, {"S - T (2).mid", "t1.mid"}, {"S - T (3).mid", "t2.mid"}},
       {{"t.mid", "x"}, {"t1.mid", "x"}, {"t2.mid", "x"}},
       {0, 1, 2},
       {Renamed("t1.mid._mlt_", "S - T (2).mid", true), Renamed("t2.mid._mlt_", "S - T (3).mid", true)},
       {{0, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}},
        {1, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}},
        {2, {"S - T.mid", "S - T (2).mid", "S - T (3).mid"}}},
       {2, 2},
       {2, 2}},
      {"two copies of three: one or none found, as the run names",
       {{"S - T.mid", "t.mid"}, {"S - T (2).mid", "t1.mid"}, {"S - T (3).mid", "t2.mid"}},
       {{"t.mid", "x"}, {"t1.mid", "x"}, {"t2.mid", "y"}},
       {0, 1, 2},
       {Renamed("t1.mid._mlt_", "S - T (2).mid", true), Renamed("t2.mid._mlt_", "S - T (3).mid")},
       {},
       {2, 2},
       {0, 1}},
  };
  for (const ForecastCase& c : cases) {
    SCOPED_TRACE(c.what);
    Picture picture;
    Build(picture, c.entries);
    std::vector<Prediction> run;
    for (int e : c.tie) {
      Prediction p;
      p.entry = e;
      p.fate = Fate::kTie;
      p.target = "S - T.mid";
      p.tie = c.tie;
      run.push_back(p);
    }
    FinishForecasts f = ForecastFinish(picture, run, c.outcomes, [&](const std::string& a, const std::string& b) {
      return c.bytes.at(a) == c.bytes.at(b);
    });
    for (const auto& expected : c.names) {
      int entry = expected.first;
      auto it = std::find_if(f.files.begin(), f.files.end(), [&](const FinishForecast& x) { return x.entry == entry; });
      ASSERT_NE(it, f.files.end());
      EXPECT_EQ(it->names, expected.second) << entry;
    }
    EXPECT_EQ(f.renamed.low, c.renamed.low);
    EXPECT_EQ(f.renamed.high, c.renamed.high);
    EXPECT_EQ(f.copies.low, c.copies.low);
    EXPECT_EQ(f.copies.high, c.copies.high);
  }
}

}  // namespace
