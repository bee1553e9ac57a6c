// A model of the names the systems themselves refuse, for melotrim-preview:
// pure functions over what a name comes to (its length in the system's
// units, the folder's path), with no system header, so that they are
// unit-tested on every platform. The rules that the programs apply of
// their own are in vocabulary/name_rules.h.
#pragma once

#include <cstddef>
#include <string_view>

// Why a system refuses a name.
enum class NameRefusal {
  kNone,          // taken
  kNameTooLong,   // the name is longer than the folder takes
  kPathTooLong,   // Windows: the folder's path and the name are longer than MAX_PATH
  kDeviceName,    // Windows: a reserved device name, with or without extension (IsWindowsDeviceName)
  kTrailingDot,   // Windows: a name ending in a dot or a space, which the system cuts off
};

// Windows's verdict on `name` (ANSI code page bytes) given its length in
// UTF-16 units and the length in UTF-16 units of the folder's full path
// (such as "C:\Music", without a closing backslash). Its limits are the
// ones melotrim-finish keeps (WindowsNameLimits, vocabulary/numbered_names.h).
NameRefusal WindowsNameRefusal(std::string_view name, std::size_t name_units, std::size_t folder_units);

// Linux's verdict on a name whose disk name (UTF-8) is `disk_bytes` long in
// a folder that takes names of at most `name_max` bytes.
NameRefusal PosixNameRefusal(std::size_t disk_bytes, std::size_t name_max);
