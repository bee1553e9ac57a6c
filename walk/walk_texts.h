// melotrim-all's and melotrim-all-undo's text table: every fixed text the
// two walks print, on the console (code page 866) and in the walk's log
// _mid_walk_log.txt (code page 1251). The guide (README.ru.md) quotes each
// of them, and tests/guide/check_guide.py fails when one is missing there.
#pragma once

#include "vocabulary/banner_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

namespace walk_texts {

// melotrim-all's banner, in code page 866. Each line fits an 80-column console.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim: вся коллекция <<<");
constexpr auto kBanner2 = Cp866(u8"Переименовывает *.mid файлы в этой папке и во всех папках ниже неё.");
constexpr auto kBanner4 = Cp866(u8"В каждой папке запускает melotrim и melotrim-finish, как запуск из неё.");
constexpr auto kBanner5 = Cp866(u8"Ссылки и другие диски не проходит. Отмена всего: melotrim-all-undo.");

// melotrim-all-undo's banner.
constexpr auto kUndoBanner1 = Cp866(u8">>> Melotrim: отмена во всей коллекции <<<");
constexpr auto kUndoBanner2 = Cp866(u8"Отменяет последний запуск melotrim-all во всех его папках.");
constexpr auto kUndoBanner4 = Cp866(u8"В каждой папке из журнала _mid_walk_log.txt запускает melotrim-undo,");
constexpr auto kUndoBanner5 = Cp866(u8"от последней папки к первой.");

// The look, before anything happens (console only): "NAME: *.mid N, *._mlt_ N",
// NAME being the folder's path from the working folder ("." for itself)
// and, where the preview's look is known, what the run and the finish would do.
constexpr auto kLookFiles = Cp866(u8"*.mid ");
constexpr auto kLookQueued = Cp866(u8", *._mlt_ ");
constexpr auto kLookNamed = Cp866(u8"; назовёт melotrim ");
constexpr auto kLookFinished = Cp866(u8", melotrim-finish ");
constexpr auto kLookCopies = Cp866(u8" (точных копий ");
constexpr auto kLookLeft = Cp866(u8"), останется ");
constexpr auto kLookFrom = Cp866(u8"от ");   // a count the folder's order may change: "от N до M"
constexpr auto kLookTo = Cp866(u8" до ");
constexpr auto kLookFails = Cp866(u8"; запуск закончится отчётом об ошибке");
constexpr auto kLookTotalFails = Cp866(u8"; папок, где запуск закончится отчётом об ошибке: ");
constexpr auto kLookTotal = Cp866(u8"Всего папок: ");
constexpr auto kLookTotalFiles = Cp866(u8"; в них *.mid ");
constexpr auto kNoFolders = Both(u8"Папки с *.mid файлами не найдены.");
constexpr auto kPrompt = Cp866(u8"Для начала нажмите Enter (Ctrl+C - выйти, ничего не меняя)");

// A folder the walk does not enter, after "NAME: " (the look, the table).
constexpr auto kSkipped = Both(u8"пропущена: ");
constexpr auto kSkippedLink = Both(u8"ссылка (или точка соединения), не пройдена");
constexpr auto kSkippedVolume = Both(u8"другой диск (точка подключения), не пройдена");
constexpr auto kSkippedUnreadable = Both(u8"не удалось прочитать");
constexpr auto kSkippedLongPath = Both(u8"путь длиннее, чем принимают программы");
constexpr auto kSkippedName = Both(u8"имя с буквами вне кодовой страницы 1251");

// The walk's log: its header, then a line for each folder as it is
// started, written out before its first program starts.
constexpr auto kLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " walk log");
constexpr auto kFolder = Both(u8"Папка ");    // + k
constexpr auto kFolderOf = Both(u8" из ");   // + n + ": " + NAME
constexpr auto kFiles = Cp866(u8", файлов ");  // the progress line: + N + ": " + NAME

// The table, on both channels, after the last folder: "NAME: " + outcome.
constexpr auto kTable = Both(u8"Итоги по папкам:");
constexpr auto kNamed = Both(u8"названо ");
constexpr auto kNumbered = Both(u8", при завершении ");
constexpr auto kLeft = Both(u8", оставлено ");
constexpr auto kFailedRun = Both(u8"melotrim закончилась отчётом об ошибке");
constexpr auto kFailedFinish = Both(u8"melotrim-finish закончилась отчётом об ошибке");
constexpr auto kFailedUndo = Both(u8"melotrim-undo закончилась отчётом об ошибке");
constexpr auto kNotStarted = Both(u8"программа не запустилась: ");  // + its name
constexpr auto kBroken = Both(u8"программа прервана: ");            // + its name
constexpr auto kTotal = Both(u8"Всего: папок ");
constexpr auto kFailedCount = Both(u8"Папок, где программа закончилась отчётом об ошибке: ");

// melotrim-all-undo: the walk's log, and its rows.
constexpr auto kNoWalkLog = Cp866(u8"Журнал _mid_walk_log.txt не найден или не прочитан: отменять нечего.");
constexpr auto kWillUndo = Cp866(u8"будет отменена");
constexpr auto kGone = Cp866(u8"не найдена (или стала ссылкой): пропущена");
constexpr auto kUndone = Cp866(u8"возвращено ");
constexpr auto kAlreadyBack = Cp866(u8", уже на месте ");

// melotrim-undo's closing line, which melotrim-all-undo reads for its
// table: "Итого: возвращено N, уже на месте N, оставлено N, пропущено строк N."
// (undo/undo_texts.h, which a walk may not include; the take-back's test
// fails when the two part).
constexpr auto kUndoTotal = Cp866(u8"Итого: возвращено ");
constexpr auto kUndoTotalAlready = Cp866(u8", уже на месте ");
constexpr auto kUndoTotalLeft = Cp866(u8", оставлено ");

}  // namespace walk_texts
