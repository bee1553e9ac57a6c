// The file-system services over real files in a fresh folder, and the
// failure codes that the system's errors become.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "test_io.h"
#include "vocabulary/failure_codes.h"

namespace fs = std::filesystem;

namespace {

// The services over real files in a fresh folder.
class Services : public InFreshFolder {
 protected:
  // Every entry of the listing by suffix, with its verdict, sorted.
  static std::vector<std::pair<std::string, bool>> Listed(const char* suffix) {
    std::vector<std::pair<std::string, bool>> entries;
    DirListing listing;
    ListedEntry entry;
    if (ListFirst(listing, suffix, entry)) {
      do entries.emplace_back(entry.name, entry.may_stand);
      while (ListNext(listing, entry));
      ListClose(listing);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

TEST_F(Services, HeadOpenFailureCodes) {
  Make("read-only");
  chmod("read-only", 0444);
  mkdir("dir", 0755);
  Make("held");
  int holder = open("held", O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  struct {
    std::string name;
    int code;
  } cases[] = {
      {"missing", kFileNotFound},
      {"dir", kAccessDenied},
      {"read-only", kAccessDenied},  // also when run as root
      {"held", kAccessDenied},       // another opener holds it
      {"missing-dir/x", kFileNotFound},
      {"read-only/x", kInvalidFilename},
      {std::string(300, 'n'), kInvalidFilename},  // longer than a name may be: opened whole, refused
  };
  for (const auto& c : cases) {
    OpenedFile file;
    EXPECT_EQ(HeadOpen(file, c.name), c.code) << c.name;
  }
  close(holder);
}

TEST_F(Services, HeadReadDeliversWhatTheFileHas) {
  constexpr int kHeadSize = 1024;
  unsigned char buffer[kHeadSize];
  for (std::size_t size : {0u, 10u, 1024u, 5000u}) {
    std::string content(size, 'm');
    Make("f", content);
    OpenedFile file;
    ASSERT_EQ(HeadOpen(file, "f"), 0);
    int count = -1;
    ASSERT_EQ(HeadRead(file, buffer, kHeadSize, count), 0);
    HeadClose(file);
    EXPECT_EQ(count, static_cast<int>(std::min<std::size_t>(size, 1024))) << size;
  }
}

TEST_F(Services, HeadOpenHoldsTheFileAgainstOtherOpeners) {
  Make("f");
  OpenedFile file;
  ASSERT_EQ(HeadOpen(file, "f"), 0);
  OpenedFile second;
  EXPECT_EQ(HeadOpen(second, "f"), kAccessDenied);
  HeadClose(file);
  ASSERT_EQ(HeadOpen(second, "f"), 0);
  HeadClose(second);
}

TEST_F(Services, LogCreateEmptiesOnlyAFileItCanHold) {
  Make("log", "old");
  TextChannel held;
  ASSERT_EQ(LogCreate(held, "log"), 0);
  EXPECT_EQ(Read("log"), "");
  ASSERT_EQ(ChannelWrite(held, "mine"), 0);

  Make("other", "other's");
  int holder = open("other", O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  TextChannel second;
  EXPECT_EQ(LogCreate(second, "other"), kAccessDenied);
  EXPECT_EQ(Read("other"), "other's");
  EXPECT_EQ(second.handle, kNoHandle);
  close(holder);

  EXPECT_EQ(LogCreate(second, "log"), kAccessDenied);  // this program's own copy holds it
  ASSERT_EQ(LogClose(held), 0);  // an empty buffer: only the close
  EXPECT_EQ(Read("log"), "mine");
  EXPECT_EQ(held.handle, kNoHandle);

  Make("ro", "kept");
  chmod("ro", 0444);
  EXPECT_EQ(LogCreate(second, "ro"), kAccessDenied);
  EXPECT_EQ(Read("ro"), "kept");
  EXPECT_EQ(LogCreate(second, "no-dir/log"), kFileNotFound);
}

TEST_F(Services, FileExistsIsFalseForDirectories) {
  Make("file");
  mkdir("dir", 0755);
  ASSERT_EQ(symlink("file", "link-to-file"), 0);
  ASSERT_EQ(symlink("dir", "link-to-dir"), 0);
  ASSERT_EQ(symlink("gone", "dangling"), 0);
  EXPECT_TRUE(FileExists("file"));
  EXPECT_TRUE(FileExists("link-to-file"));
  EXPECT_FALSE(FileExists("dir"));
  EXPECT_FALSE(FileExists("link-to-dir"));
  EXPECT_FALSE(FileExists("dangling"));
  EXPECT_FALSE(FileExists("missing"));
  EXPECT_TRUE(FileExists(std::string("file\0junk", 9)));  // taken up to the 0x00
}

TEST_F(Services, RenameNeverReplaces) {
  Make("a", "a");
  Make("b", "b");
  mkdir("d", 0755);
  EXPECT_FALSE(RenameNoReplace("a", "b"));
  EXPECT_FALSE(RenameNoReplace("a", "d"));
  EXPECT_FALSE(RenameNoReplace("missing", "c"));
  EXPECT_FALSE(RenameNoReplace("a", std::string("c\0d", 3)));
  EXPECT_FALSE(fs::exists("c"));
  EXPECT_TRUE(RenameNoReplace("a", "c"));
  EXPECT_EQ(Read("b"), "b");
  EXPECT_EQ(Read("c"), "a");
  EXPECT_FALSE(fs::exists("a"));
}

TEST_F(Services, ListingMatchesTheSuffixWithoutRegardToCase) {
  for (const char* name : {"a.mid", "B.MID", ".hidden.Mid", ".mid", "x.midi", "y.mid._mlt_", "mid"}) Make(name);
  mkdir("c.mid", 0755);
  std::vector<std::string> names;
  for (const auto& [name, may_stand] : Listed(".mid")) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.Mid", ".mid", "B.MID", "a.mid", "c.mid"}));
  DirListing listing;
  ListedEntry entry;
  EXPECT_FALSE(ListFirst(listing, ".none", entry));
}

// The listing's verdict on each entry: only a plain file or folder of this
// folder, under a name the program holds exactly, may stand for a file.
TEST_F(Services, ListingTellsWhichEntriesMayStandForAFile) {
  Make("plain.mid");
  mkdir("folder.mid", 0755);
  Make("\xE6\x97\xA5\xE6\x9C\xAC.mid");  // 日本.mid: listed as ??.mid, which it is not
  Make("??.mid");                            // a real ??.mid beside it
  Make("outside");
  ASSERT_EQ(symlink("outside", "link.mid"), 0);
  ASSERT_EQ(symlink("gone", "dangling.mid"), 0);
  ASSERT_EQ(symlink("folder.mid", "dirlink.mid"), 0);
  ASSERT_EQ(mkfifo("fifo.mid", 0644), 0);
  Make("a\r\nb.mid");
  Make("esc\x1b[2J.mid");
  Make("\xD0\x81\xC2\x98.mid");  // Ё and U+0098: code page 1251 holds both exactly
  EXPECT_EQ(Listed(".mid"), (std::vector<std::pair<std::string, bool>>{
                                {"??.mid", false},
                                {"??.mid", true},
                                {"a??b.mid", false},
                                {"dangling.mid", false},
                                {"dirlink.mid", false},
                                {"esc?[2J.mid", false},
                                {"fifo.mid", false},
                                {"folder.mid", true},
                                {"link.mid", false},
                                {"plain.mid", true},
                                {"\xA8\x98.mid", true},
                            }));
}

TEST_F(Services, LogCreateWritesThroughNoSecondName) {
  Make("outside", "outside's");
  ASSERT_EQ(symlink("outside", "link"), 0);
  ASSERT_EQ(symlink("made-outside", "dangling"), 0);
  ASSERT_EQ(link("outside", "hard"), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  int reader = open("fifo", O_RDONLY | O_NONBLOCK);  // a FIFO with a reader opens for writing
  for (const char* name : {"link", "dangling", "hard", "fifo"}) {
    TextChannel log;
    EXPECT_EQ(LogCreate(log, name), kAccessDenied) << name;
    EXPECT_EQ(log.handle, kNoHandle) << name;
  }
  close(reader);
  TextChannel log;
  EXPECT_EQ(LogCreate(log, "fifo"), kAccessDenied);  // without a reader
  EXPECT_EQ(Read("outside"), "outside's");
  EXPECT_FALSE(fs::exists("made-outside"));
  EXPECT_TRUE(fs::is_symlink("link") && fs::is_symlink("dangling"));
}

TEST_F(Services, HeadOpenFollowsNoLinkAndOpensOnlyFiles) {
  Make("outside", "x");
  ASSERT_EQ(symlink("outside", "link"), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  OpenedFile file;
  EXPECT_NE(HeadOpen(file, "link"), 0);
  EXPECT_EQ(HeadOpen(file, "fifo"), kAccessDenied);
  EXPECT_EQ(file.handle, kNoHandle);
}


}  // namespace
