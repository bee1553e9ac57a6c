// The finish's numbering rule (vocabulary/numbered_names.h): a table of
// folders and the name each file gets, and the length limits of both
// platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <set>
#include <string>

#include "vocabulary/numbered_names.h"

namespace {

// A Cyrillic letter: one code page 1251 byte, two UTF-8 bytes.
const std::string kYa = "\xff";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Row {
  const char* what;
  std::string tags_name, original;
  std::set<std::string> taken;
  NameLimits limits;
  FinishName expected;
};

const NameLimits kLinux = kLinuxNameLimits;

const std::vector<Row> kRows = {
    {"the tags' name, free", "A - B.mid", "01.mid", {}, kLinux, {"A - B.mid", 0, true}},
    {"taken: the first free number from 2", "A - B.mid", "01.mid", {"A - B.mid"}, kLinux, {"A - B (2).mid", 2, true}},
    {"numbers taken too: the first free one", "A - B.mid", "01.mid", {"A - B.mid", "A - B (2).mid", "A - B (4).mid"},
     kLinux, {"A - B (3).mid", 3, true}},
    {"a gap left by a deleted copy is filled", "A - B.mid", "01.mid", {"A - B.mid", "A - B (3).mid"}, kLinux,
     {"A - B (2).mid", 2, true}},
    {"the number goes before a .MID in capitals", "", "SONG.MID", {"SONG.MID"}, kLinux, {"SONG (2).MID", 2, false}},
    {"no tags: the original name", "", "01.mid", {}, kLinux, {"01.mid", 0, false}},
    {"no tags, the original taken: numbered", "", "01.mid", {"01.mid"}, kLinux, {"01 (2).mid", 2, false}},
    {"a name without .mid: the number at its end", "", "notes", {"notes"}, kLinux, {"notes (2)", 2, false}},
    {"no tags and no original: nothing", "", "", {}, kLinux, {"", 0, false}},
    {"10 after 9", "A - B.mid", "x.mid",
     {"A - B.mid", "A - B (2).mid", "A - B (3).mid", "A - B (4).mid", "A - B (5).mid", "A - B (6).mid",
      "A - B (7).mid", "A - B (8).mid", "A - B (9).mid"},
     kLinux, {"A - B (10).mid", 10, true}},
    // Length: Linux counts UTF-8 bytes of the disk name.
    {"255 ASCII bytes fit on Linux", Repeat("a", 251) + ".mid", "x.mid", {}, kLinux,
     {Repeat("a", 251) + ".mid", 0, true}},
    {"256 do not: the original", Repeat("a", 252) + ".mid", "x.mid", {}, kLinux, {"x.mid", 0, false}},
    {"the plain name fits, its number does not: the original, numbered", Repeat("a", 251) + ".mid", "x.mid",
     {Repeat("a", 251) + ".mid", "x.mid"}, kLinux, {"x (2).mid", 2, false}},
    {"a number that grows past the limit ends the numbers", Repeat("a", 247) + ".mid", "x.mid",
     {Repeat("a", 247) + ".mid", Repeat("a", 247) + " (2).mid", Repeat("a", 247) + " (3).mid",
      Repeat("a", 247) + " (4).mid", Repeat("a", 247) + " (5).mid", Repeat("a", 247) + " (6).mid",
      Repeat("a", 247) + " (7).mid", Repeat("a", 247) + " (8).mid", Repeat("a", 247) + " (9).mid"},
     kLinux, {"x.mid", 0, false}},
    {"Cyrillic: 126 letters are 252 bytes on Linux, too many with .mid", Repeat(kYa, 126) + ".mid", "x.mid", {},
     kLinux, {"x.mid", 0, false}},
    {"Cyrillic: 125 letters and .mid are 254 bytes", Repeat(kYa, 125) + ".mid", "x.mid", {}, kLinux,
     {Repeat(kYa, 125) + ".mid", 0, true}},
    // Windows counts UTF-16 units: one per character.
    {"Cyrillic: 251 letters and .mid fit on NTFS", Repeat(kYa, 251) + ".mid", "x.mid", {}, WindowsNameLimits(3),
     {Repeat(kYa, 251) + ".mid", 0, true}},
    {"but not in a deep folder: the whole path is 259 at most", Repeat(kYa, 251) + ".mid", "x.mid", {},
     WindowsNameLimits(10), {"x.mid", 0, false}},
    {"the whole path exactly 259", Repeat("a", 245) + ".mid", "x.mid", {}, WindowsNameLimits(10),
     {Repeat("a", 245) + ".mid", 0, true}},
    {"one more is too long", Repeat("a", 246) + ".mid", "x.mid", {}, WindowsNameLimits(10), {"x.mid", 0, false}},
    {"a folder no name fits in", "A - B.mid", "x.mid", {}, WindowsNameLimits(260), {"", 0, false}},
};

TEST(NumberedNames, EachFolderGivesItsName) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    FinishName got = ChooseFinishName(row.tags_name, row.original, row.limits,
                                      [&](std::string_view name) { return row.taken.count(std::string(name)) != 0; });
    EXPECT_EQ(got.name, row.expected.name);
    EXPECT_EQ(got.number, row.expected.number);
    EXPECT_EQ(got.from_tags, row.expected.from_tags);
  }
}

TEST(NumberedNames, LengthsAndTheNameBeforeTheQueue) {
  EXPECT_EQ(NameLength("abc", NameUnit::kUtf8), 3);
  EXPECT_EQ(NameLength("\xe0\xe1", NameUnit::kUtf8), 4);   // Cyrillic: 2 bytes each
  EXPECT_EQ(NameLength("\x88\xb9", NameUnit::kUtf8), 6);   // the euro and the numero sign: 3 bytes each
  EXPECT_EQ(NameLength("\xe0\xe1", NameUnit::kUtf16), 2);
  EXPECT_EQ(NameBeforeQueue("a.mid._mlt_"), "a.mid");
  EXPECT_EQ(NameBeforeQueue("a.mid._MLT_"), "a.mid");
  EXPECT_EQ(NameBeforeQueue("a.mid._mlt_._mlt_"), "a.mid");  // never a name queued again
  EXPECT_EQ(NameBeforeQueue("._mlt_"), "");
  EXPECT_EQ(NameBeforeQueue("._mlt_._mlt_"), "");
}

TEST(NumberedNames, TheNamesOfASong) {
  auto exact = [](std::string_view a, std::string_view b) { return a == b; };
  auto blind = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  struct Row {
    const char* name;
    const char* plain;
    int exact, blind;
  };
  const Row rows[] = {
      {"A - B.mid", "A - B.mid", 0, 0},
      {"A - B (2).mid", "A - B.mid", 2, 2},
      {"A - B (17).mid", "A - B.mid", 17, 17},
      {"A - B (1000000).mid", "A - B.mid", 1000000, 1000000},
      {"a - b (4).MID", "A - B.mid", -1, 4},  // a folder that ignores case finds it so
      {"A - B (1).mid", "A - B.mid", -1, -1},
      {"A - B (0).mid", "A - B.mid", -1, -1},
      {"A - B (02).mid", "A - B.mid", -1, -1},
      {"A - B (1000001).mid", "A - B.mid", -1, -1},
      {"A - B ().mid", "A - B.mid", -1, -1},
      {"A - B (x).mid", "A - B.mid", -1, -1},
      {"A - B(2).mid", "A - B.mid", -1, -1},
      {"A - C (2).mid", "A - B.mid", -1, -1},
      {"A - B (2).mid.mid", "A - B.mid", -1, -1},
      {"A - B (2)", "A - B", 2, 2},  // a name without ".mid" is numbered at its end
      {"x.mid", "", -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SongNumber(row.name, row.plain, exact), row.exact);
    EXPECT_EQ(SongNumber(row.name, row.plain, blind), row.blind);
  }
}

}  // namespace
