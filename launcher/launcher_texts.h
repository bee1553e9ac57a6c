// melotrim-menu's text table: every fixed text the launcher prints on the
// console, in code page 866 as the programs it starts print theirs. A
// message names the path it is about after the text, on the same line,
// and the launcher then waits for Enter, as the console window closes when
// it ends. The guide (README.ru.md) quotes each text, and
// tests/guide/check_guide.py fails when one is missing there.
#pragma once

#include "vocabulary/codepage.h"

namespace launcher_texts {

// Started by hand, with nothing after its own name.
constexpr auto kNoArguments =
    Cp866(u8"Melotrim: эта программа запускается из меню папки (щелчок правой кнопкой по папке или по "
          u8"пустому месту в ней, пункт Melotrim).");
// A program's name that is none of the family's; the name follows.
constexpr auto kUnknownProgram = Cp866(u8"Melotrim: меню назвало незнакомую программу, ничего не сделано: ");
// A program's name and no folder.
constexpr auto kNoFolder = Cp866(u8"Melotrim: меню не назвало папку, ничего не сделано.");
// The path is no full path ("X:\..." or "\\server\share\..."); the path follows.
constexpr auto kNotFullPath = Cp866(u8"Melotrim: это не полный путь к папке, ничего не сделано: ");
// Nothing stands at the path (or its drive is gone); the path follows.
constexpr auto kNoSuchFolder = Cp866(u8"Melotrim: папка не найдена, ничего не сделано: ");
// A file stands at the path; the path follows.
constexpr auto kNotAFolder = Cp866(u8"Melotrim: это файл, а не папка, ничего не сделано: ");
// The path is too long for a current directory, and has no short form
// that fits; the path follows.
constexpr auto kPathTooLong =
    Cp866(u8"Melotrim: путь к папке длиннее 258 знаков, Windows не запустит в ней программу; ничего не "
          u8"сделано: ");
// The program beside the launcher could not be started; its path, then the
// Windows error code.
constexpr auto kStartFailed = Cp866(u8"Melotrim: не удалось запустить ");
constexpr auto kStartFailedCode = Cp866(u8" (ошибка ");
constexpr auto kStartFailedEnd = Cp866(u8"). Установите Melotrim заново.");
// After every message.
constexpr auto kPressEnter = Cp866(u8"Нажмите Enter, чтобы закрыть окно.");

}  // namespace launcher_texts
