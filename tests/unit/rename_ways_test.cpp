// The POSIX rename on file systems without a rename that refuses to
// replace, as the test build's switch makes them: the link way (NTFS
// through ntfs-3g) and the reservation way (exFAT through FUSE, with no
// hard links either); the limit on a name's length; and what the next
// start does with a step that a kill interrupted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services.h"
#include "test_io.h"

namespace fs = std::filesystem;

namespace {

class RenameWays : public InFreshFolder {
 protected:
  void TearDown() override {
    unsetenv("MELOTRIM_NO_RENAME_WAYS");
    unsetenv("MELOTRIM_NAME_MAX");
    InFreshFolder::TearDown();
  }
};

// The switch's values: the system's own way, the link way, the reservation.
const char* const kWays[] = {nullptr, "link", "1"};

void UseWay(const char* way) {
  if (way == nullptr) {
    unsetenv("MELOTRIM_NO_RENAME_WAYS");
  } else {
    setenv("MELOTRIM_NO_RENAME_WAYS", way, 1);
  }
}

// Every way still never replaces, takes nothing back that was not made,
// and leaves no record behind.
TEST_F(RenameWays, EveryWayNeverReplaces) {
  for (const char* way : kWays) {
    SCOPED_TRACE(way == nullptr ? "system" : way);
    UseWay(way);
    Make("a.mid", "a");
    Make("b.mid", "b");
    EXPECT_FALSE(RenameNoReplace("a.mid", "b.mid"));
    EXPECT_FALSE(RenameNoReplace("missing.mid", "c.mid"));
    EXPECT_FALSE(fs::exists("c.mid"));  // the reservation is taken back
    EXPECT_TRUE(RenameNoReplace("a.mid", "c.mid"));
    EXPECT_EQ(Read("b.mid"), "b");
    EXPECT_EQ(Read("c.mid"), "a");
    EXPECT_FALSE(fs::exists("a.mid"));
    EXPECT_EQ(fs::hard_link_count("c.mid"), 1u);
    EXPECT_FALSE(fs::exists("_mid_rename_wip.txt"));
    fs::remove("b.mid");
    fs::remove("c.mid");
  }
}

// A name longer than the folder takes is refused before any call, in
// every way; one byte shorter goes.
TEST_F(RenameWays, NamesLongerThanTheFolderTakes) {
  setenv("MELOTRIM_NAME_MAX", "20", 1);
  const std::string fits = std::string(16, 'x') + ".mid";   // 20 bytes
  const std::string longer = std::string(17, 'x') + ".mid"; // 21 bytes
  // In UTF-8, 0xE0 (code page 1251 'а') takes two bytes: 8 + 4 + 4 = 16 + 4.
  const std::string cyrillic = std::string(8, '\xE0') + std::string(5, 'x') + ".mid";  // 21 bytes on disk
  for (const char* way : kWays) {
    SCOPED_TRACE(way == nullptr ? "system" : way);
    UseWay(way);
    Make("a.mid", "a");
    EXPECT_FALSE(RenameNoReplace("a.mid", longer));
    EXPECT_FALSE(RenameNoReplace("a.mid", cyrillic));
    EXPECT_TRUE(RenameNoReplace("a.mid", fits));
    EXPECT_EQ(Read(fits), "a");
    EXPECT_FALSE(fs::exists(longer));
    fs::remove(fits);
  }
}

// A step's state as a kill left it, and what the next start leaves.
struct SettleCase {
  const char* what;
  const char* record;   // the record's bytes; nullptr: none
  const char* from;     // content at "a.mid"; nullptr: absent
  const char* to;       // content at "b.mid._mlt_"; nullptr: absent; "=link": a second name of a.mid
  bool to_older;        // b.mid._mlt_ was last changed before the record was written
  bool from_after;      // a.mid is there afterwards
  bool to_after;        // b.mid._mlt_ is there afterwards
  bool record_after;    // the record is there afterwards
};

constexpr char kReserve[] = "melotrim rename step\nreservation\na.mid\nb.mid._mlt_\nend\n";
constexpr char kLink[] = "melotrim rename step\nlink\na.mid\nb.mid._mlt_\nend\n";

const SettleCase kSettleCases[] = {
    {"record cut before its end", "melotrim rename step\nreserv", "a", nullptr, false, true, false, false},
    {"empty record", "", "a", nullptr, false, true, false, false},
    {"reservation made, not renamed onto", kReserve, "a", "", false, true, false, false},
    {"reservation not made yet", kReserve, "a", nullptr, false, true, false, false},
    {"renamed onto the reservation", kReserve, nullptr, "a", false, false, true, false},
    {"an empty file renamed onto it", kReserve, nullptr, "", false, false, true, false},
    {"a file older than the record at the new name", kReserve, "a", "", true, true, true, false},
    {"a full file at the new name", kReserve, "a", "b", false, true, true, false},
    {"linked, not unlinked", kLink, "a", "=link", false, true, false, false},
    {"linked and unlinked", kLink, nullptr, "a", false, false, true, false},
    {"link way, an empty file at the new name", kLink, "a", "", false, true, true, false},
    {"a record naming the log", "melotrim rename step\nreservation\na.mid\n_mid_rename_log.txt\nend\n", "a",
     nullptr, false, true, false, false},
    {"a user's file of the record's name", "my notes\n", "a", "", false, true, true, true},
};

TEST_F(RenameWays, NextStartSettlesAnInterruptedStep) {
  for (const SettleCase& c : kSettleCases) {
    SCOPED_TRACE(c.what);
    if (c.to != nullptr && c.to_older) {
      Make("b.mid._mlt_", c.to);
      struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, "b.mid._mlt_", old_times, 0), 0);
    }
    if (c.record != nullptr) Make("_mid_rename_wip.txt", c.record);
    if (c.from != nullptr) Make("a.mid", c.from);
    if (c.to != nullptr && !c.to_older) {
      if (std::string(c.to) == "=link") {
        fs::create_hard_link("a.mid", "b.mid._mlt_");
      } else {
        Make("b.mid._mlt_", c.to);
      }
    }
    SettleInterruptedRename();
    SettleInterruptedRename();  // idempotent: a second start finds nothing to do
    EXPECT_EQ(fs::exists("a.mid"), c.from_after);
    EXPECT_EQ(fs::exists("b.mid._mlt_"), c.to_after);
    EXPECT_EQ(fs::exists("_mid_rename_wip.txt"), c.record_after);
    if (c.from_after) {
      EXPECT_EQ(Read("a.mid"), c.from);
    }
    fs::remove("a.mid");
    fs::remove("b.mid._mlt_");
    fs::remove("_mid_rename_wip.txt");
  }
}

// A record left behind (a step the next start has not settled) is never
// overwritten: the stand-in ways refuse until it is settled.
TEST_F(RenameWays, AnUnsettledRecordStopsTheStandInWays) {
  Make("_mid_rename_wip.txt", kReserve);
  Make("c.mid", "c");
  for (const char* way : {"link", "1"}) {
    UseWay(way);
    EXPECT_FALSE(RenameNoReplace("c.mid", "d.mid"));
    EXPECT_EQ(Read("_mid_rename_wip.txt"), kReserve);
    EXPECT_FALSE(fs::exists("d.mid"));
  }
}

}  // namespace
