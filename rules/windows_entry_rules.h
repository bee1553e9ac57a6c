// Windows's rules over what the system tells of an entry: which entries of
// the listing may stand for a file, and which existing log may be written.
// Pure functions over the system's answers, compiled on every platform, so
// that they are unit-tested natively too (Wine cannot show them: it shows a
// Unix link as a plain file). The rules over a name's bytes alone are in
// vocabulary/name_rules.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "vocabulary/entry_kind.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_rules.h"

// Windows's file attribute bits (WIN32_FIND_DATA, BY_HANDLE_FILE_INFORMATION).
constexpr std::uint32_t kWinAttributeReadOnly = 0x1;
constexpr std::uint32_t kWinAttributeHidden = 0x2;
constexpr std::uint32_t kWinAttributeSystem = 0x4;
constexpr std::uint32_t kWinAttributeDirectory = 0x10;
constexpr std::uint32_t kWinAttributeReparsePoint = 0x400;

// A reparse tag whose reparse point names another entry (a symbolic link, a
// junction): IsReparseTagNameSurrogate. Cloud placeholders (OneDrive) and
// deduplicated files are reparse points too, and no such names.
constexpr bool IsNameSurrogate(std::uint32_t reparse_tag) { return (reparse_tag & 0x20000000u) != 0; }

// An entry that stands for another name: a reparse point whose tag is a
// name surrogate (the tag means something only with the attribute).
constexpr bool IsWindowsLink(std::uint32_t attributes, std::uint32_t reparse_tag) {
  return (attributes & kWinAttributeReparsePoint) != 0 && IsNameSurrogate(reparse_tag);
}

// What an entry is to the programs: a symbolic link or a junction names
// another entry, so it is no file or folder of this one, whatever it
// points to; then a folder, or a file.
constexpr EntryKind WindowsEntryKind(std::uint32_t attributes, std::uint32_t reparse_tag) {
  if (IsWindowsLink(attributes, reparse_tag)) return EntryKind::kSpecial;
  return (attributes & kWinAttributeDirectory) != 0 ? EntryKind::kDirectory : EntryKind::kFile;
}

// The Windows listing's verdict on an entry, from its attributes, its
// reparse tag (meaningful only with kWinAttributeReparsePoint) and its name
// as the listing gave it. True when the entry may stand for a file (or, for
// a directory, be met as one; the existence test then says no). False for a
// link, for a name holding '/', '\' or ':' (a "best fit" stand-in that
// leads out of the folder), for a name holding a control byte, and for a
// name that Windows may open as a device (IsWindowsDeviceName).
bool WindowsEntryMayStand(std::uint32_t attributes, std::uint32_t reparse_tag, std::string_view name,
                          LeadByteTest lead_byte);

// Whether an existing log, opened but not yet changed, may be emptied and
// written: 0, or kAccessDenied for a link, a file with a second name (more
// than one link), a directory, and a read-only, hidden or system file (as
// CREATE_ALWAYS refuses them).
IoResult WindowsLogCheck(std::uint32_t attributes, std::uint32_t links, std::uint32_t reparse_tag);
