// Which entries of the folder may stand for a file, and which existing log
// may be written: the rules the platform bodies apply to what the system
// tells them. Pure functions over the system's answers, compiled on every
// platform, so that the Windows rules are unit-tested natively too (Wine
// cannot show them: it shows a Unix link as a plain file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Does a byte lead a two-byte character of the ANSI code page? (Windows:
// IsDBCSLeadByteEx on CP_ACP; a single-byte code page has none.)
using LeadByteTest = bool (*)(unsigned char byte);

// Replaces every byte 0x01 to 0x1F of a listed name with '?', so that no CR,
// LF or escape from a name reaches the console or the log. Returns true when
// it replaced any: such a name stands for no file.
bool MaskControlBytes(std::string& name);

// True when the name holds '/', '\' or ':' as a character of the ANSI code
// page: in a double-byte code page the byte after a lead byte is the second
// half of a character, whatever its value.
bool HoldsPathCharacter(std::string_view name, LeadByteTest lead_byte);

// The Windows listing's verdict on an entry, from its attributes, its
// reparse tag (meaningful only with kWinAttributeReparsePoint) and its name,
// which the call masks (MaskControlBytes). True when the entry may stand for
// a file (or, for a directory, be met as one; the existence test then says
// no). False for a link (a name-surrogate reparse point), for a name holding
// '/', '\' or ':' (a "best fit" stand-in that leads out of the folder), and
// for a name that held a control byte.
bool WindowsEntryMayStand(std::uint32_t attributes, std::uint32_t reparse_tag, std::string& name,
                          LeadByteTest lead_byte);

// Whether an existing log, opened but not yet changed, may be emptied and
// written: 0, or kAccessDenied for a link (a name-surrogate reparse point),
// a file with a second name (more than one link), a directory, and a
// read-only, hidden or system file (as CREATE_ALWAYS refuses them).
int WindowsLogCheck(std::uint32_t attributes, std::uint32_t links, std::uint32_t reparse_tag);
