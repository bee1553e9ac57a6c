// melotrim-finish's text table: every fixed text it prints, on the console
// (code page 866) and in its log _mid_finish_log.txt (code page 1251); the
// log's renaming lines, which the undo reads back, are in
// vocabulary/finish_log.h. The guide (README.ru.md) quotes each of them,
// and tests/guide/check_guide.py fails when one is missing there.
#pragma once

#include "vocabulary/banner_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

namespace finish_texts {

// The banner, in code page 866. Each line fits an 80-column console.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim: завершение <<<");
constexpr auto kBanner2 = Cp866(u8"Даёт имена файлам, которые Melotrim оставила в очереди (*._mlt_).");
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки, где запускалась Melotrim!");
constexpr auto kBanner5 = Cp866(u8"Занятое имя получает номер: \"Исполнитель - Название (2).mid\".");
constexpr auto kBanner6 = Cp866(u8"Файл без тегов получает прежнее имя. Ничего не удаляется и не заменяется.");
constexpr auto kBanner7 = Cp866(u8"Отмена вместе с последним запуском Melotrim: melotrim-undo.");
// Line 8 is empty: a line end alone.
constexpr auto kBanner9 = Cp866(u8"Для начала нажмите Enter");
static_assert(kBanner1.size == 28 && kBanner2.size == 65);
static_assert(kBanner4.size == 56 && kBanner5.size == 61 && kBanner6.size == 73 && kBanner7.size == 59);
static_assert(kBanner9.size == 24);

// The run's log gives nothing to go by (console only).
constexpr auto kNoRunLog = Cp866(u8"Журнал _mid_rename_log.txt не найден: сначала запустите Melotrim.");
constexpr auto kHeldRunLog =
    Cp866(u8"Журнал _mid_rename_log.txt занят: Melotrim работает в этой папке. Ничего не изменено.");
constexpr auto kUnusableRunLog = Cp866(u8"Журнал _mid_rename_log.txt не подходит: ничего не изменено.");
constexpr auto kFolderRunLog = Cp866(u8"Журнал _mid_rename_log.txt - папка, а не файл: ничего не изменено.");
static_assert(kNoRunLog.size == 65 && kHeldRunLog.size == 85 && kUnusableRunLog.size == 59);
static_assert(kFolderRunLog.size == 66);

// A file's outcomes, after "Q: ".
constexpr auto kRenamed = Cp866(u8"переименован в \"");  // + F + " (or the copy's remark)
constexpr auto kCopy = Cp866(u8"\" - точная копия \"");  // + P + "
static_assert(kRenamed.size == 16 && kCopy.size == 18);
constexpr auto kLeft = Both(u8"оставлен: ");
constexpr auto kNotFound = Both(u8"файл не найден");
constexpr auto kDenied = Both(u8"доступ запрещён (только для чтения или занят другой программой)");
constexpr auto kUnreadable = Both(u8"не удалось прочитать");
constexpr auto kTooLong = Both(u8"имя слишком длинное");
constexpr auto kNoName = Both(u8"нет ни тегов, ни допустимого прежнего имени");
constexpr auto kRefused = Both(u8"система не принимает имя \"");  // + F + "
static_assert(kLeft.log.size == 10 && kNotFound.log.size == 14 && kDenied.log.size == 63);
static_assert(kUnreadable.log.size == 20 && kTooLong.log.size == 19 && kNoName.log.size == 43);
static_assert(kRefused.log.size == 26);

// A file the run renamed to a name that another file of its song had
// before the run, taken back into the queue, after "T: " (console only;
// the log has its own line, vocabulary/finish_log.h).
constexpr auto kRequeued = Cp866(u8"возвращён в очередь как \"");  // + Q + "
constexpr auto kNotRequeued = Cp866(u8"остаётся: система не принимает имя \"");  // + Q + "
static_assert(kRequeued.size == 25 && kNotRequeued.size == 36);

constexpr auto kNoFilesConsole = Cp866(u8"Файлы не найдены!");
constexpr auto kNoFilesLog = Cp1251(u8"Файлов в очереди нет.");
static_assert(kNoFilesConsole.size == 17 && kNoFilesLog.size == 21);

// "Итого: переименовано N, из них точных копий N, оставлено N."
constexpr auto kTotal = Both(u8"Итого: переименовано ");
constexpr auto kTotalCopies = Both(u8", из них точных копий ");
constexpr auto kTotalLeft = Both(u8", оставлено ");
static_assert(kTotal.log.size == 21 && kTotalCopies.log.size == 22 && kTotalLeft.log.size == 12);

}  // namespace finish_texts
