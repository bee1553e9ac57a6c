// melotrim-undo's text table: every fixed text it prints, on the console
// (code page 866) and in its log _mid_undo_log.txt (code page 1251). The
// guide (README.ru.md) quotes each of them, and tests/guide/check_guide.py
// fails when one is missing there.
#pragma once

#include "vocabulary/banner_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

namespace undo_texts {

// The banner, in code page 866. Each line fits an 80-column console.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim: отмена <<<");
constexpr auto kBanner2 = Cp866(u8"Возвращает файлам имена, которые были до последнего запуска Melotrim.");
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки, где запускалась Melotrim!");
constexpr auto kBanner5 = Cp866(u8"Любой запуск Melotrim, даже закрытый без нажатия Enter, очищает журнал");
constexpr auto kBanner6 = Cp866(u8"_mid_rename_log.txt. Отменяйте до нового запуска Melotrim или скопируйте");
constexpr auto kBanner7 = Cp866(u8"журнал в другую папку (копию, не ссылку) и верните его перед отменой.");
// Line 8 is empty: a line end alone.
constexpr auto kBanner9 = Cp866(u8"Для начала отмены нажмите Enter");
static_assert(kBanner1.size == 24 && kBanner2.size == 69);
static_assert(kBanner4.size == 56 && kBanner5.size == 70 && kBanner6.size == 72 && kBanner7.size == 69);
static_assert(kBanner9.size == 31);

constexpr auto kUndoLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " undo log");
static_assert(kUndoLogHeader.size == 18 + kVersionLength);

// The whole-line answers about the run's log.
constexpr auto kNoLog = Both(u8"Журнал _mid_rename_log.txt не найден: отменять нечего.");
constexpr auto kEmptyLog = Both(u8"Журнал _mid_rename_log.txt пуст: отменять нечего.");
constexpr auto kForeignLog = Both(u8"Файл _mid_rename_log.txt - не журнал Melotrim " MELOTRIM_VERSION ": отменять нечего.");
constexpr auto kHeldLog = Both(u8"Журнал _mid_rename_log.txt занят: Melotrim работает в этой папке. Ничего не изменено.");
constexpr auto kLinkLog = Both(u8"Журнал _mid_rename_log.txt - ссылка: ничего не изменено.");
constexpr auto kLargeLog = Both(u8"Журнал _mid_rename_log.txt слишком велик: ничего не изменено.");
static_assert(kNoLog.log.size == 54 && kEmptyLog.log.size == 49 && kForeignLog.log.size == 64 + kVersionLength);
static_assert(kHeldLog.log.size == 85 && kLinkLog.log.size == 56 && kLargeLog.log.size == 61);

// About melotrim-finish's log.
constexpr auto kFinishTakenIn = Both(u8"Журнал _mid_finish_log.txt учтён: отменяется и завершение.");
constexpr auto kFinishStale = Both(u8"Журнал _mid_finish_log.txt - от другого запуска Melotrim: не учтён.");
constexpr auto kFinishUnusable = Both(u8"Журнал _mid_finish_log.txt не прочитан: завершение не отменяется.");
static_assert(kFinishTakenIn.log.size == 58 && kFinishStale.log.size == 67 && kFinishUnusable.log.size == 65);

// A step's outcome, after "NAME: ", NAME being the name the log gives.
constexpr auto kBack = Both(u8"переименован обратно в \"");            // + name + "
constexpr auto kAlreadyBack = Both(u8"уже возвращён");
constexpr auto kTaken = Both(u8"не возвращён: имя \"");                 // + name + kTakenEnd
constexpr auto kTakenEnd = Both(u8"\" занято");
constexpr auto kFailed = Both(u8"не может быть переименован обратно в \"");  // + name + "!
constexpr auto kGone = Both(u8"не найден");
static_assert(kBack.log.size == 24 && kAlreadyBack.log.size == 13 && kTaken.log.size == 19);
static_assert(kTakenEnd.log.size == 8 && kFailed.log.size == 38 && kGone.log.size == 9);

// A line that gives no step: "Строка N" + why.
constexpr auto kLine = Both(u8"Строка ");
constexpr auto kUnreadable = Both(u8": не прочитана, пропущена");
constexpr auto kRefused = Both(u8": недопустимое имя, пропущена");
constexpr auto kRepeated = Both(u8": повтор, пропущена");
constexpr auto kDirectory = Both(u8": имя папки, пропущена");
static_assert(kLine.log.size == 7 && kUnreadable.log.size == 25 && kRefused.log.size == 29);
static_assert(kRepeated.log.size == 19 && kDirectory.log.size == 22);
// A line of melotrim-finish's log that gives no step: kFinishLine + N + kRefused.
constexpr auto kFinishLine = Both(u8"Журнал _mid_finish_log.txt, строка ");
static_assert(kFinishLine.log.size == 35);

// The closing line: "Итого: возвращено N, уже на месте N, оставлено N, пропущено строк N."
constexpr auto kTotal = Both(u8"Итого: возвращено ");
constexpr auto kTotalAlready = Both(u8", уже на месте ");
constexpr auto kTotalLeft = Both(u8", оставлено ");
constexpr auto kTotalSkipped = Both(u8", пропущено строк ");
static_assert(kTotal.log.size == 18 && kTotalAlready.log.size == 15 && kTotalLeft.log.size == 12);
static_assert(kTotalSkipped.log.size == 18);

}  // namespace undo_texts
