// The undo's services over real files in a fresh folder (this machine's
// folders tell letter case apart), and the spellings a folder that ignores
// case keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "rules/folder_spellings.h"
#include "platform/services.h"
#include "test_io.h"
#include "vocabulary/codepage.h"
#include "vocabulary/failure_codes.h"

namespace fs = std::filesystem;

namespace {

class UndoServices : public InFreshFolder {};

TEST_F(UndoServices, ReadOpenNamesWhatItFinds) {
  Make("file", "twelve bytes");
  Make("read-only", "ro");
  chmod("read-only", 0444);
  mkdir("dir", 0755);
  ASSERT_EQ(symlink("file", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  ASSERT_EQ(symlink("dir", "link-to-dir"), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  Make("held");
  int holder = open("held", O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const struct {
    const char* name;
    ReadOpenOutcome outcome;
    std::int64_t size;
  } cases[] = {
      {"file", ReadOpenOutcome::kOpened, 12},      {"read-only", ReadOpenOutcome::kOpened, 2},
      {"missing", ReadOpenOutcome::kMissing, -1},  {"dir", ReadOpenOutcome::kDirectory, -1},
      {"link", ReadOpenOutcome::kLink, -1},        {"dangling", ReadOpenOutcome::kLink, -1},
      {"link-to-dir", ReadOpenOutcome::kLink, -1}, {"fifo", ReadOpenOutcome::kNotAFile, -1},
      {"socket", ReadOpenOutcome::kNotAFile, -1},  {"held", ReadOpenOutcome::kHeld, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file;
    int failure = -1;
    EXPECT_EQ(ReadOpen(file, c.name, failure), c.outcome);
    if (c.outcome == ReadOpenOutcome::kOpened) {
      EXPECT_EQ(file.size, c.size);
      OpenedFile second;  // held against the next opener
      EXPECT_EQ(ReadOpen(second, c.name, failure), ReadOpenOutcome::kHeld);
      HeadClose(file);
    } else {
      EXPECT_EQ(file.handle, kNoHandle);
    }
  }
  OpenedFile file;
  int failure = 0;
  EXPECT_EQ(ReadOpen(file, "file/x", failure), ReadOpenOutcome::kFailed);  // a path through a file
  EXPECT_EQ(failure, kInvalidFilename);
  close(holder);
  close(sock);
}

// A folder that tells case apart: every byte compares as itself, also where
// it holds the log's name in capitals as a second file; each entry found is
// spelled as asked; the undo's rename never replaces.
TEST_F(UndoServices, ACaseSensitiveFolderComparesBytes) {
  Make("_mid_rename_log.txt");
  Make("_MID_RENAME_LOG.TXT");
  Make("a.mid", "a");
  Make("A.mid", "A");
  mkdir("d", 0755);
  NameLookups lookups = StartNameLookups();
  for (int b = 0; b < 256; ++b) ASSERT_EQ(lookups.fold[static_cast<unsigned char>(b)], b);
  EXPECT_FALSE(lookups.spellings.has_value());
  EXPECT_EQ(lookups.StandAt("a.mid").kind, EntryKind::kFile);
  EXPECT_TRUE(lookups.StandAt("a.mid").exact);
  EXPECT_TRUE(lookups.StandAt("A.mid").exact);
  EXPECT_EQ(lookups.StandAt("A.MID").kind, EntryKind::kNone);
  EXPECT_EQ(lookups.StandAt("d").kind, EntryKind::kDirectory);
  // The listing's verdict: never through a link, whatever it points to.
  ASSERT_EQ(symlink("a.mid", "l.mid"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling.mid"), 0);
  ASSERT_EQ(symlink("d", "ld.mid"), 0);
  ASSERT_EQ(mkfifo("f.mid", 0644), 0);
  for (const char* special : {"l.mid", "dangling.mid", "ld.mid", "f.mid"}) {
    EXPECT_EQ(lookups.StandAt(special).kind, EntryKind::kSpecial) << special;
  }
  EXPECT_FALSE(RenameNoReplace("a.mid", "A.mid"));
  ASSERT_TRUE(RenameNoReplace("a.mid", "b.mid"));
  lookups.Renamed("a.mid", "b.mid");
  EXPECT_EQ(lookups.StandAt("a.mid").kind, EntryKind::kNone);
  EXPECT_TRUE(lookups.StandAt("b.mid").exact);
}

TEST(FolderSpellings, FindsEachEntryBySpellingInAnyCaseAndFollowsRenames) {
  FolderSpellings spellings;
  // ABBA - SOS.mid, Ёлка.mid, Їжак.mid in code page 1251.
  spellings.Start(kCp1251Fold, {"ABBA - SOS.mid", "\xa8\xeb\xea\xe0.mid", "\xaf\xe6\xe0\xea.mid"});
  ASSERT_NE(spellings.Find("abba - sos.mid"), nullptr);
  EXPECT_EQ(*spellings.Find("abba - sos.mid"), "ABBA - SOS.mid");
  ASSERT_NE(spellings.Find("\xb8\xcb\xca\xc0.MID"), nullptr);  // ёЛКА.MID
  EXPECT_EQ(*spellings.Find("\xb8\xcb\xca\xc0.MID"), "\xa8\xeb\xea\xe0.mid");
  ASSERT_NE(spellings.Find("\xbf\xc6\xc0\xca.mid"), nullptr);  // їЖАК.mid
  EXPECT_EQ(spellings.Find("abba - sos.mid._mlt_"), nullptr);

  spellings.Renamed("abba - sos.mid", "abba - sos.mid._mlt_");
  EXPECT_EQ(spellings.Find("ABBA - SOS.mid"), nullptr);
  ASSERT_NE(spellings.Find("ABBA - SOS.MID._MLT_"), nullptr);
  EXPECT_EQ(*spellings.Find("ABBA - SOS.MID._MLT_"), "abba - sos.mid._mlt_");
  spellings.Renamed("abba - sos.mid._mlt_", "abba - sos.mid");
  EXPECT_EQ(*spellings.Find("ABBA - SOS.mid"), "abba - sos.mid");
}

}  // namespace
