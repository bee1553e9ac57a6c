// The undo's plan: the log's lines joined into files, and the lines that
// give no step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runlog/plan.h"
#include "vocabulary/name_rules.h"

namespace {

const std::string kHeader = "Melotrim 0.2 log\r\n";
const std::string kSecondPass =
    "\xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe0 \xe8\xec\xe5\xfe\xf9\xe8\xf5\xf1\xff \xf4\xe0\xe9\xeb\xee\xe2...\r\n";

std::string Queued(const std::string& name) {
  return name + ": \xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc\r\n";
}

std::string Renamed(const std::string& queued, const std::string& target) {
  return queued + ": \xef\xe5\xf0\xe5\xe8\xec\xe5\xed\xee\xe2\xe0\xed \xe2 \"" + target + "\"\r\n";
}

// POSIX's rule, for the table: no '/', not "." or "..".
bool Plain(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }

// Names as bytes (POSIX), and with ASCII letters in either case (Windows).
NameFold Fold(bool ignore_case) {
  NameFold fold;
  for (int b = 0; b < 256; ++b) {
    fold.table[b] = static_cast<unsigned char>(ignore_case && b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  return fold;
}
const NameFold kBytes = Fold(false);

struct FileView {
  std::string original, queued, target;
  int queue_line, rename_line;
  bool blocked;
  bool operator==(const FileView&) const = default;
};

std::vector<FileView> Files(const UndoPlan& plan) {
  std::vector<FileView> out;
  for (const UndoFile& f : plan.files) {
    out.push_back({std::string(f.original), std::string(f.queued), std::string(f.target), f.queue_line,
                   f.rename_line, f.blocked});
  }
  return out;
}

std::vector<std::pair<int, SkipReason>> Notes(const UndoPlan& plan) {
  std::vector<std::pair<int, SkipReason>> out;
  for (const LineNote& n : plan.notes) {
    for (int i = 0; i < n.count; ++i) out.emplace_back(n.line + i, n.reason);
  }
  return out;
}

TEST(UndoPlan, JoinsQueueingAndRenaming) {
  std::string log = kHeader + Queued("a.mid") + Queued("b.MID") + kSecondPass + Renamed("b.MID._mlt_", "X - y.mid") +
                    Renamed("old.mid._mlt_", "O - o.mid") + Renamed("a.mid._mlt_", "b.MID");
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  EXPECT_EQ(Files(plan), (std::vector<FileView>{
                             {"a.mid", "a.mid._mlt_", "b.MID", 2, 7, false},
                             {"b.MID", "b.MID._mlt_", "X - y.mid", 3, 5, false},
                             {"", "old.mid._mlt_", "O - o.mid", 0, 6, false},  // queued before the run
                         }));
  EXPECT_EQ(plan.renamed, (std::vector<std::uint32_t>{1, 2, 0}));
  EXPECT_TRUE(plan.notes.empty());
  ASSERT_NE(plan.FileWithOriginal("b.MID"), nullptr);
  EXPECT_EQ(plan.FileWithOriginal("b.MID")->target, "X - y.mid");
  EXPECT_EQ(plan.FileWithOriginal("b.mid"), nullptr);  // names compare as bytes
  ASSERT_NE(plan.FileWithTarget("b.MID"), nullptr);    // a chain: a.mid took b.MID's name
  EXPECT_EQ(plan.FileWithTarget("b.MID")->original, "a.mid");
  ASSERT_NE(plan.FileWithTarget("O - o.mid"), nullptr);
  EXPECT_EQ(plan.FileWithTarget("O - o.mid")->queued, "old.mid._mlt_");
  EXPECT_EQ(plan.FileWithTarget("a.mid"), nullptr);
  std::string name;
  QueuedName(plan.files[0], name);
  EXPECT_EQ(name, "a.mid._mlt_");
}

// A log of many files, renamed in another order than queued: each renaming
// joins its own file, found by its original and by its target.
TEST(UndoPlan, JoinsEveryFileOfALongLog) {
  constexpr int kFiles = 50;
  std::string log = kHeader;
  for (int i = 0; i < kFiles; ++i) log += Queued("t" + std::to_string(i) + ".mid");
  log += kSecondPass;
  for (int i = kFiles - 1; i >= 0; --i) log += Renamed("t" + std::to_string(i) + ".mid._mlt_", "S - " + std::to_string(i) + ".mid");
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  ASSERT_EQ(plan.files.size(), static_cast<std::size_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) {
    const UndoFile* file = plan.FileWithOriginal("t" + std::to_string(i) + ".mid");
    ASSERT_NE(file, nullptr) << i;
    EXPECT_EQ(file->target, "S - " + std::to_string(i) + ".mid");
    EXPECT_EQ(file->rename_line, 2 * kFiles + 2 - i) << i;
    EXPECT_EQ(plan.FileWithTarget("S - " + std::to_string(i) + ".mid"), file) << i;
  }
}

TEST(UndoPlan, QueuedNameOfAFileNotRenamed) {
  const std::string log = kHeader + Queued("c.mid") + kSecondPass;  // the plan's names are views into it
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  ASSERT_EQ(plan.files.size(), 1u);
  std::string name;
  QueuedName(plan.files[0], name);
  EXPECT_EQ(name, "c.mid._mlt_");
  EXPECT_TRUE(plan.renamed.empty());
}

TEST(UndoPlan, LinesThatGiveNoStep) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::pair<int, SkipReason>> notes;
    std::size_t files;
  };
  const Case cases[] = {
      {"a name with a slash", kHeader + Queued("../x.mid"), {{2, SkipReason::kRefused}}, 0},
      {"a name with escapes", kHeader + Queued("\x1b]0;PWNED\x07" "a\x1b[2J.mid"), {{2, SkipReason::kRefused}}, 0},
      {"a target with a bell", kHeader + kSecondPass + Renamed("q._mlt_", "\x07.mid"), {{3, SkipReason::kRefused}}, 0},
      {"a target with a slash", kHeader + kSecondPass + Renamed("q._mlt_", "../T.mid"), {{3, SkipReason::kRefused}}, 0},
      {"a target that is no .mid name", kHeader + kSecondPass + Renamed("q._mlt_", ".."), {{3, SkipReason::kRefused}}, 0},
      {"a queued name without the suffix", kHeader + kSecondPass + Renamed("q.mid", "T.mid"),
       {{3, SkipReason::kRefused}}, 0},
      {"an original that is no .mid name", kHeader + Queued("notes.txt"), {{2, SkipReason::kRefused}}, 0},
      {"a queueing twice", kHeader + Queued("a.mid") + Queued("a.mid"), {{3, SkipReason::kRepeated}}, 1},
      {"a renaming twice", kHeader + kSecondPass + Renamed("q._mlt_", "T.mid") + Renamed("q._mlt_", "U.mid"),
       {{4, SkipReason::kRepeated}}, 1},
      {"two files to one target", kHeader + kSecondPass + Renamed("q._mlt_", "T.mid") + Renamed("r._mlt_", "T.mid"),
       {{4, SkipReason::kRepeated}}, 1},
      {"a queueing after the second pass began", kHeader + kSecondPass + Queued("a.mid"),
       {{3, SkipReason::kUnreadable}}, 0},
      {"a renaming before it", kHeader + Renamed("q._mlt_", "T.mid") + kSecondPass, {{2, SkipReason::kUnreadable}}, 0},
      {"the second pass twice", kHeader + kSecondPass + kSecondPass, {{3, SkipReason::kUnreadable}}, 0},
      {"a lone LF inside", kHeader + Queued("a\n.mid") + Queued("b.mid"), {{2, SkipReason::kUnreadable}}, 1},
      {"a last line cut short", kHeader + Queued("a.mid") + "b.mid: \xe4\xee\xe1", {{3, SkipReason::kUnreadable}}, 1},
      {"a cut renaming", kHeader + Queued("a.mid") + kSecondPass + "a.mid._mlt_: \xef\xe5\xf0\xe5\xe8\xec",
       {{4, SkipReason::kUnreadable}}, 1},
      {"an unknown text", kHeader + "hello\r\n" + Queued("a.mid"), {{2, SkipReason::kUnreadable}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoPlan plan = MakePlan(c.log, Plain, kBytes);
    EXPECT_EQ(Notes(plan), c.notes);
    EXPECT_EQ(plan.files.size(), c.files);
  }
}

// A log of garbage costs no memory per line: a run of lines skipped for
// one reason is one note, and the lines it stands for are still each told.
TEST(UndoPlan, RunsOfSkippedLinesAreOneNote) {
  std::string log = kHeader;
  for (int i = 0; i < 1000; ++i) log += "junk\r\n";
  log += Queued("../x.mid") + Queued("../y.mid") + Queued("a.mid") + Queued("a.mid") + "\r\n";
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  ASSERT_EQ(plan.notes.size(), 4u);
  EXPECT_EQ(plan.notes[0].line, 2);
  EXPECT_EQ(plan.notes[0].count, 1000);
  std::vector<std::pair<int, SkipReason>> all = Notes(plan);
  std::vector<std::pair<int, SkipReason>> tail(all.end() - 4, all.end());
  EXPECT_EQ(tail, (std::vector<std::pair<int, SkipReason>>{{1002, SkipReason::kRefused},
                                                          {1003, SkipReason::kRefused},
                                                          {1005, SkipReason::kRepeated},
                                                          {1006, SkipReason::kUnreadable}}));
  EXPECT_EQ(all.size(), 1004u);
}

TEST(UndoPlan, AFileRenamedToARefusedNameStaysWhereItIs) {
  const std::string log = kHeader + Queued("a.mid") + kSecondPass + Renamed("a.mid._mlt_", "x/y.mid");
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_TRUE(plan.files[0].blocked);
  EXPECT_EQ(Notes(plan), (std::vector<std::pair<int, SkipReason>>{{4, SkipReason::kRefused}}));
}

TEST(UndoPlan, NamesCompareAsThePlatformComparesThem) {
  std::string log = kHeader + Queued("a.mid") + Queued("A.MID") + kSecondPass + Renamed("a.mid._mlt_", "X.mid") +
                    Renamed("b._mlt_", "x.MID");
  UndoPlan bytes = MakePlan(log, Plain, kBytes);
  EXPECT_EQ(bytes.files.size(), 3u);
  EXPECT_TRUE(bytes.notes.empty());
  EXPECT_EQ(bytes.FileWithOriginal("A.mid"), nullptr);

  // Where case is ignored, A.MID is a.mid again, and x.MID is X.mid.
  UndoPlan no_case = MakePlan(log, Plain, Fold(true));
  EXPECT_EQ(Files(no_case), (std::vector<FileView>{{"a.mid", "a.mid._mlt_", "X.mid", 2, 5, false}}));
  EXPECT_EQ(Notes(no_case),
            (std::vector<std::pair<int, SkipReason>>{{3, SkipReason::kRepeated}, {6, SkipReason::kRepeated}}));
  ASSERT_NE(no_case.FileWithOriginal("A.mid"), nullptr);
  EXPECT_EQ(no_case.FileWithOriginal("A.mid")->original, "a.mid");
  ASSERT_NE(no_case.FileWithTarget("x.mid"), nullptr);
  EXPECT_EQ(no_case.FileWithTarget("x.mid")->target, "X.mid");
  EXPECT_EQ(bytes.FileWithTarget("x.mid"), nullptr);
  EXPECT_FALSE(no_case.fold.Same("a.mid", "a.mi"));
}

TEST(UndoPlan, ARepeatedLineKeepsTheFirst) {
  const std::string log = kHeader + Queued("a.mid") + Queued("a.mid") + kSecondPass +
                          Renamed("a.mid._mlt_", "T.mid") + Renamed("a.mid._mlt_", "T.mid");
  UndoPlan plan = MakePlan(log, Plain, kBytes);
  EXPECT_EQ(Files(plan), (std::vector<FileView>{{"a.mid", "a.mid._mlt_", "T.mid", 2, 5, false}}));
  EXPECT_EQ(Notes(plan), (std::vector<std::pair<int, SkipReason>>{{3, SkipReason::kRepeated}, {6, SkipReason::kRepeated}}));
}

}  // namespace
