// The undo's reader of the run's log: a table of lines and what each gives.
#include <gtest/gtest.h>

#include <string>

#include "runlog/log_reader.h"

namespace {

// Code page 1251 bytes of the log's texts, spelled out, so that the table
// does not lean on the converter the reader uses.
const std::string kQueuedText = "\xe4\xee\xe1\xe0\xe2\xeb\xe5\xed \xe2 \xee\xf7\xe5\xf0\xe5\xe4\xfc";  // добавлен в очередь
const std::string kRenamedText = "\xef\xe5\xf0\xe5\xe8\xec\xe5\xed\xee\xe2\xe0\xed \xe2 ";  // переименован в
const std::string kCannotText =  // не может быть переименован в
    "\xed\xe5 \xec\xee\xe6\xe5\xf2 \xe1\xfb\xf2\xfc \xef\xe5\xf0\xe5\xe8\xec\xe5\xed\xee\xe2\xe0\xed \xe2 ";
const std::string kSecondPass =  // обработка имеющихся файлов...
    "\xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe0 \xe8\xec\xe5\xfe\xf9\xe8\xf5\xf1\xff \xf4\xe0\xe9\xeb\xee\xe2...";

struct LineCase {
  const char* what;
  std::string line;
  LineKind kind;
  std::string name;
  std::string target;
};

const LineCase kCases[] = {
    {"queued", "a.mid: " + kQueuedText, LineKind::kQueued, "a.mid", ""},
    {"queued, a name holding ': '", "x: y.mid: " + kQueuedText, LineKind::kQueued, "x: y.mid", ""},
    {"queued, code page 1251 name", "\xc0\xe1\xe2.mid: " + kQueuedText, LineKind::kQueued, "\xc0\xe1\xe2.mid", ""},
    {"queued, empty name", ": " + kQueuedText, LineKind::kQueued, "", ""},
    {"queued text with one space short", "a.mid:" + kQueuedText, LineKind::kUnknown, "", ""},
    {"queue: file not found", "a.mid:  \xd4\xe0\xe9\xeb \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed", LineKind::kQueueUnchanged,
     "", ""},
    {"queue: failed", "a.mid: \xee\xf8\xe8\xe1\xea\xe0 \xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe8!", LineKind::kQueueUnchanged,
     "", ""},
    {"queue: no files", "\xc8\xf1\xf5\xee\xe4\xed\xfb\xe5 \xf4\xe0\xe9\xeb\xfb \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xfb!",
     LineKind::kQueueUnchanged, "", ""},
    {"second pass", kSecondPass, LineKind::kSecondPass, "", ""},
    {"second pass with more after it", kSecondPass + " ", LineKind::kUnknown, "", ""},
    {"renamed", "a.mid._mlt_: " + kRenamedText + "\"A - B.mid\"", LineKind::kRenamed, "a.mid._mlt_", "A - B.mid"},
    {"renamed, empty tags", "a._mlt_: " + kRenamedText + "\" - .mid\"", LineKind::kRenamed, "a._mlt_", " - .mid"},
    {"renamed, the name holds the text and quotes",
     "a: " + kRenamedText + "\"b\"._mlt_: " + kRenamedText + "\"T.mid\"", LineKind::kRenamed,
     "a: " + kRenamedText + "\"b\"._mlt_", "T.mid"},
    {"renamed, target with 0x00", "q._mlt_: " + kRenamedText + std::string("\"a\0b.mid\"", 9), LineKind::kRenamed,
     "q._mlt_", std::string("a\0b.mid", 7)},
    {"renamed without the closing quote", "a._mlt_: " + kRenamedText + "\"A - B.mid", LineKind::kUnknown, "", ""},
    {"renamed, one quote only", "a._mlt_: " + kRenamedText + "\"", LineKind::kUnknown, "", ""},
    {"cannot be renamed", "a._mlt_: " + kCannotText + "\"A - B.mid\"!", LineKind::kRenameUnchanged, "", ""},
    {"cannot be renamed, the text cut", "a._mlt_: " + kCannotText + "\"A - B.mid\"", LineKind::kUnknown, "", ""},
    {"no name", "a._mlt_: \xee\xf8\xe8\xe1\xea\xe0 \xef\xee\xeb\xf3\xf7\xe5\xed\xe8\xff \xe8\xec\xe5\xed\xe8!",
     LineKind::kRenameUnchanged, "", ""},
    {"rename: file not found", "a._mlt_: \xf4\xe0\xe9\xeb \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed", LineKind::kRenameUnchanged,
     "", ""},
    {"rename: no files", "\xf4\xe0\xe9\xebv \xed\xe5 \xed\xe0\xe9\xe4\xe5\xedv!", LineKind::kRenameUnchanged, "", ""},
    {"empty line", "", LineKind::kUnknown, "", ""},
    {"a name alone", "a.mid: ", LineKind::kUnknown, "", ""},
    {"the texts in UTF-8", "a.mid: \xd0\xb4\xd0\xbe\xd0\xb1", LineKind::kUnknown, "", ""},
};

TEST(UndoLogReader, EachLineGivesWhatItSays) {
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.what);
    LogLine line = ReadLogLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(std::string(line.name), c.name);
    EXPECT_EQ(std::string(line.target), c.target);
  }
}

TEST(UndoLogReader, LogStart) {
  EXPECT_EQ(ReadLogStart(""), LogStart::kEmpty);
  EXPECT_EQ(ReadLogStart("Melotrim 0.2 log\r\n"), LogStart::kUsable);
  EXPECT_EQ(ReadLogStart("Melotrim 0.2 log\r\nx"), LogStart::kUsable);
  EXPECT_EQ(ReadLogStart("Melotrim 0.2 log"), LogStart::kForeign);     // cut before its line end
  EXPECT_EQ(ReadLogStart("Melotrim 0.2 log\n"), LogStart::kForeign);
  EXPECT_EQ(ReadLogStart("Melotrim 0.1 log\r\n"), LogStart::kForeign);
  EXPECT_EQ(ReadLogStart("\xef\xbb\xbfMelotrim 0.2 log\r\n"), LogStart::kForeign);  // saved by an editor
}

TEST(UndoLogReader, LinesEndWithCrLfOnly) {
  struct Expected {
    std::string line;
    int number;
    bool whole;
  };
  const std::string log = std::string("Melotrim 0.2 log\r\n") + "one\r\n" + "\r\n" + "lone\nlf\r\n" + "lone\rcr\r\n" +
                          "cr at end\r\r\n" + "cut";
  const Expected expected[] = {
      {"one", 2, true}, {"", 3, true}, {"lone\nlf", 4, false}, {"lone\rcr", 5, false}, {"cr at end\r", 6, false},
      {"cut", 7, false},
  };
  LogLines lines(log);
  std::string_view line;
  int number = 0;
  bool whole = false;
  for (const Expected& e : expected) {
    ASSERT_TRUE(lines.Next(line, number, whole));
    EXPECT_EQ(std::string(line), e.line);
    EXPECT_EQ(number, e.number) << e.line;
    EXPECT_EQ(whole, e.whole) << e.line;
  }
  EXPECT_FALSE(lines.Next(line, number, whole));

  LogLines header_only("Melotrim 0.2 log\r\n");
  EXPECT_FALSE(header_only.Next(line, number, whole));
}

}  // namespace
