// melotrim's text table: every fixed text it prints, on the console (code
// page 866) and in the run's log _mid_rename_log.txt (vocabulary/names.h,
// code page 1251). The log's texts are the contract between the programs:
// the run sequence and the passes write them, melotrim-undo and
// melotrim-finish read them back, so they are defined once, here. The
// guide (README.ru.md) quotes each text, and tests/guide/check_guide.py
// fails when one is missing there.
#pragma once

#include "vocabulary/banner_texts.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

// The run's own lines.
constexpr auto kLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " log");
constexpr auto kLogSecondPass = Cp1251(u8"обработка имеющихся файлов...");
static_assert(kLogHeader.size == 13 + kVersionLength);
static_assert(kLogSecondPass.size == 29);

// The queueing pass: what follows an entry's name and ": ".
constexpr auto kQueueNotFoundLog = Cp1251(u8" Файл не найден");
constexpr auto kQueuedLog = Cp1251(u8"добавлен в очередь");
constexpr auto kQueueFailedLog = Cp1251(u8"ошибка обработки!");
// ... and the pass's one line when nothing matches.
constexpr auto kQueueNoFilesLog = Cp1251(u8"Исходные файлы не найдены!");
static_assert(kQueueNotFoundLog.size == 15 && kQueuedLog.size == 18 && kQueueFailedLog.size == 17);
static_assert(kQueueNoFilesLog.size == 26);

// The renaming pass: what follows an entry's name and ": ". A rename's line
// goes on with the target name and the closing piece.
constexpr auto kRenameNotFoundLog = Cp1251(u8"файл не найден");
constexpr auto kNoNameLog = Cp1251(u8"ошибка получения имени!");
constexpr auto kRenamedLog = Cp1251(u8"переименован в \"");
constexpr auto kRenamedLogEnd = Cp1251(u8"\"");
constexpr auto kRenameFailedLog = Cp1251(u8"не может быть переименован в \"");
constexpr auto kRenameFailedLogEnd = Cp1251(u8"\"!");
// ... and the pass's one line when nothing matches.
constexpr auto kRenameNoFilesLog = Cp1251(u8"файлv не найденv!");
static_assert(kRenameNotFoundLog.size == 14 && kNoNameLog.size == 23);
static_assert(kRenamedLog.size == 16 && kRenameFailedLog.size == 30);
static_assert(kRenameNoFilesLog.size == 17);

// The console's own texts, in code page 866: melotrim's alone.
namespace run_texts {

// The banner, in code page 866; its version, author, e-mail and web lines
// are vocabulary/banner_texts.h's.
constexpr auto kRunBanner1 = Cp866(u8">>> Melotrim <<<");
constexpr auto kRunBanner2 = Cp866(u8"Программа переименовывания MIDI-файлов, достатых из дисков Karaoke.");
constexpr auto kRunBanner4 = Cp866(u8"Должна быть запущена из папки с *.mid файлами!");
// Line 8 is empty: a line end alone.
constexpr auto kRunBanner9 = Cp866(u8"Для начала процесса нажмите any key :)");
static_assert(kRunBanner1.size == 16);
static_assert(kRunBanner2.size == 67);
static_assert(kRunBanner4.size == 46);
static_assert(kRunBanner9.size == 38);

// The queueing pass on the console: what follows an entry's name and ": ".
constexpr auto kQueueNotFound = Cp866(u8" Файл не найден");
constexpr auto kQueued = Cp866(u8"Добавлен в очередь");
constexpr auto kQueueFailed = Cp866(u8"Ошибка переименовывания\u00A0!");
constexpr auto kQueueNoFiles = Cp866(u8"Файлы не найдены!");
static_assert(kQueueNotFound.size == 15 && kQueued.size == 18 && kQueueFailed.size == 25 && kQueueNoFiles.size == 17);

// The renaming pass on the console: what follows an entry's name and ": ".
constexpr auto kRenameNotFound = Cp866(u8"файл не найден");
constexpr auto kNoName = Cp866(u8"ошибка получения имени!");
constexpr auto kRenamed = Cp866(u8"успешно переименован.");
constexpr auto kRenameFailed = Cp866(u8"не может быть переименован!");
constexpr auto kRenameNoFiles = Cp866(u8"Файлы не найдены!");
static_assert(kRenameNotFound.size == 14 && kNoName.size == 23 && kRenamed.size == 21);
static_assert(kRenameFailed.size == 27 && kRenameNoFiles.size == 17);

}  // namespace run_texts
