// What the walks read of their children's console lines (walk/child_lines.h):
// a line is known by how it ends, whatever the file's name before it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocabulary/codepage.h"
#include "walk/child_lines.h"

namespace {

std::string C(std::string_view text) { return std::string(text); }

TEST(WalkChildLines, RunLinesCountTheRenamingPass) {
  struct Case {
    std::string line;
    long long named, renaming_lines;
  };
  const std::vector<Case> cases = {
      {"a.mid._mlt_: " + C(Cp866(u8"успешно переименован.")), 1, 1},
      {"a.mid._mlt_: " + C(Cp866(u8"не может быть переименован!")), 0, 1},
      {"a.mid._mlt_: " + C(Cp866(u8"ошибка получения имени!")), 0, 1},
      {"a.mid._mlt_: " + C(Cp866(u8"файл не найден")), 0, 1},
      // The queueing pass, whatever the name holds.
      {"a.mid: " + C(Cp866(u8"Добавлен в очередь")), 0, 0},
      {C(Cp866(u8"x: успешно переименован.")) + ".mid: " + C(Cp866(u8"Добавлен в очередь")), 0, 0},
      // An outcome with no name and separator before it is no entry's line.
      {C(Cp866(u8"успешно переименован.")), 0, 0},
      {C(Cp866(u8"Файлы не найдены!")), 0, 0},
  };
  for (const Case& c : cases) {
    FolderCounts counts;
    ReadRunConsoleLine(c.line, counts);
    EXPECT_EQ(counts.named, c.named) << c.line;
    EXPECT_EQ(counts.renaming_lines, c.renaming_lines) << c.line;
  }
}

TEST(WalkChildLines, FinishLinesGiveTheTotalAndWhyFilesAreLeft) {
  FolderCounts counts;
  ReadFinishConsoleLine(C(Cp866(u8"Итого: переименовано 12, из них точных копий 3, оставлено 4.")), counts);
  EXPECT_TRUE(counts.finish_total);
  EXPECT_EQ(counts.numbered, 12);
  EXPECT_EQ(counts.copies, 3);
  EXPECT_EQ(counts.left, 4);

  // A file whose name reads like the closing line is no closing line.
  FolderCounts named;
  ReadFinishConsoleLine(C(Cp866(u8"Итого: переименовано 1, из них точных копий 0, оставлено 0.mid._mlt_: ")) +
                            C(Cp866(u8"переименован в \"x.mid\"")),
                        named);
  EXPECT_FALSE(named.finish_total);

  struct Case {
    std::string line;
    LeftWhy why;
  };
  const std::string left = ": " + C(Cp866(u8"оставлен: "));
  const std::vector<Case> cases = {
      {"a._mlt_" + left + C(Cp866(u8"файл не найден")), LeftWhy::kNotFound},
      {"a._mlt_" + left + C(Cp866(u8"доступ запрещён (только для чтения или занят другой программой)")),
       LeftWhy::kDenied},
      {"a._mlt_" + left + C(Cp866(u8"не удалось прочитать")), LeftWhy::kUnreadable},
      {"a._mlt_" + left + C(Cp866(u8"имя слишком длинное")), LeftWhy::kTooLong},
      {"._mlt_" + left + C(Cp866(u8"нет ни тегов, ни допустимого прежнего имени")), LeftWhy::kNoName},
      {"a._mlt_" + left + C(Cp866(u8"система не принимает имя \"a: b.mid\"")), LeftWhy::kRefused},
      // A name holding the refusal's words and a quote: still one refusal.
      {C(Cp866(u8"система не принимает имя \"")) + "x._mlt_" + left + C(Cp866(u8"система не принимает имя \"q\"")),
       LeftWhy::kRefused},
  };
  for (const Case& c : cases) {
    FolderCounts found;
    ReadFinishConsoleLine(c.line, found);
    for (int why = 0; why < static_cast<int>(LeftWhy::kCount); ++why) {
      EXPECT_EQ(found.left_why[why], why == static_cast<int>(c.why) ? 1 : 0) << c.line << " reason " << why;
    }
  }
  // A renaming line names no reason, though its name may end like one.
  FolderCounts renamed;
  ReadFinishConsoleLine(C(Cp866(u8"имя слишком длинное")) + "._mlt_: " + C(Cp866(u8"переименован в \"x.mid\"")),
                        renamed);
  for (long long n : renamed.left_why) EXPECT_EQ(n, 0);
}

TEST(WalkChildLines, UndoClosingLine) {
  UndoCounts counts;
  ReadUndoConsoleLine(C(Cp866(u8"Итого: возвращено 6, уже на месте 2, оставлено 1, пропущено строк 0.")), counts);
  EXPECT_TRUE(counts.total);
  EXPECT_EQ(counts.back, 6);
  EXPECT_EQ(counts.already, 2);
  EXPECT_EQ(counts.left, 1);
  UndoCounts none;
  ReadUndoConsoleLine("a.mid: " + C(Cp866(u8"не найден")), none);
  EXPECT_FALSE(none.total);
}

}  // namespace
