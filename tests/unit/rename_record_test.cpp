// The intent record of a stand-in rename step, and the one decision over what
// the next start finds: tables of the record's texts and of the states a
// kill can leave.
#include "rules/rename_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RenameRecord, ReadBackAsWritten) {
  struct {
    const char* what;
    std::string text;
    bool read;
    StandInWay way;
    std::string from, to;
  } cases[] = {
      {"the link way", RenameRecordText(StandInWay::kLink, "a.mid", "a.mid._mlt_"), true, StandInWay::kLink, "a.mid",
       "a.mid._mlt_"},
      {"the reservation way", RenameRecordText(StandInWay::kReservation, "x.mid._mlt_", "A - B.mid"), true,
       StandInWay::kReservation, "x.mid._mlt_", "A - B.mid"},
      {"names in capitals", "melotrim rename step\nlink\nA.MID\nA.MID._MLT_\nend\n", true, StandInWay::kLink, "A.MID",
       "A.MID._MLT_"},
      {"cut by a kill before its end line", "melotrim rename step\nlink\na.mid\na.mid._mlt_\n", false, {}, "", ""},
      {"cut inside a name", "melotrim rename step\nlink\na.mid\na.mi", false, {}, "", ""},
      {"bytes after its end line", "melotrim rename step\nlink\na.mid\na.mid._mlt_\nend\nx", false, {}, "", ""},
      {"an unknown way", "melotrim rename step\ncopy\na.mid\na.mid._mlt_\nend\n", false, {}, "", ""},
      {"a name that leads out", "melotrim rename step\nlink\n../a.mid\na.mid._mlt_\nend\n", false, {}, "", ""},
      {"a name that is no file of the programs", "melotrim rename step\nlink\n_mid_rename_log.txt\nx.mid\nend\n",
       false, {}, "", ""},
      {"a name with a control byte", "melotrim rename step\nlink\na\r.mid\nb.mid\nend\n", false, {}, "", ""},
      {"another file", "hello\n", false, {}, "", ""},
      {"empty", "", false, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenameRecord record;
    ASSERT_EQ(ReadRenameRecord(c.text, record), c.read);
    if (!c.read) continue;
    EXPECT_EQ(record.way, c.way);
    EXPECT_EQ(record.from, c.from);
    EXPECT_EQ(record.to, c.to);
  }
  EXPECT_EQ(RenameRecordText(StandInWay::kLink, "a.txt", "b.mid"), "") << "no record for a name not renamed";
  EXPECT_TRUE(LooksLikeRenameRecord("melotrim rena")) << "cut by a kill, still ours";
  EXPECT_TRUE(LooksLikeRenameRecord(""));
  EXPECT_FALSE(LooksLikeRenameRecord("the user's own notes\n"));
}

TEST(RenameRecord, SettleTakesBackOnlyTheMiddleState) {
  struct {
    const char* what;
    bool from_present;
    AtTarget target;
    Settle settle;
  } cases[] = {
      {"not begun: nothing made", true, AtTarget::kNothing, Settle::kDropRecord},
      {"the middle: the old name and ours beside it", true, AtTarget::kOurs, Settle::kRemoveTargetThenRecord},
      {"finished: only the new name, ours", false, AtTarget::kOurs, Settle::kDropRecord},
      {"finished, and the new name is the file's", false, AtTarget::kOther, Settle::kDropRecord},
      {"an entry older than the record at the new name", true, AtTarget::kOther, Settle::kDropRecord},
      {"neither name: nothing to touch", false, AtTarget::kNothing, Settle::kDropRecord},
  };
  for (const auto& c : cases) EXPECT_EQ(SettleStep(c.from_present, c.target), c.settle) << c.what;
}

}  // namespace
