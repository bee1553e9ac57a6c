// The texts of the run's log, _mid_rename_log.txt (vocabulary/names.h), in
// code page 1251: the contract between the two programs. The run sequence
// and the passes write them; melotrim-undo reads them back, so they are
// defined once, here.
#pragma once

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
