// What a name may be: the rules that hold on every platform, as pure
// functions over a name's bytes (code page 1251 on both platforms, or the
// ANSI code page on Windows). The platform bodies, the passes and the undo
// ask these; the Windows rules over what the system tells of an entry (its
// attributes, its reparse tag) are in platform/windows_entry_rules.h.
// Plain C++, no system header.
#pragma once

#include <string>
#include <string_view>

// Does a byte lead a two-byte character of the names' code page? (Windows:
// IsDBCSLeadByteEx on CP_ACP.) Code page 1251, and every single-byte code
// page, has none: NoLeadBytes.
using LeadByteTest = bool (*)(unsigned char byte);
constexpr bool NoLeadBytes(unsigned char) { return false; }

// The characters that part a path, where a name cannot hold them: '/' on
// POSIX; on Windows also '\' and ':' (a drive, or a stream of a file).
constexpr std::string_view kPosixPathCharacters = "/";
constexpr std::string_view kWindowsPathCharacters = "/\\:";

// A byte 0x01 to 0x1F: CR, LF, ESC and the like. From a name it could
// forge a line of the log or drive the console.
constexpr bool IsControlByte(unsigned char byte) { return byte >= 0x01 && byte <= 0x1F; }

inline bool HoldsControlByte(std::string_view name) {
  for (char c : name) {
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// Puts '?' in place of every control byte, so that the name can be shown.
// A name that held one stands for no file: ask HoldsControlByte first.
inline void MaskControlBytes(std::string& name) {
  for (char& c : name) {
    if (IsControlByte(static_cast<unsigned char>(c))) c = '?';
  }
}

// True when the name holds one of `path_characters` as a character: in a
// double-byte code page the byte after a lead byte is the second half of a
// character, whatever its value.
inline bool HoldsPathCharacter(std::string_view name, std::string_view path_characters, LeadByteTest lead_byte) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (path_characters.find(static_cast<char>(c)) != std::string_view::npos) return true;
    if (c >= 0x80 && lead_byte(c)) ++i;
  }
  return false;
}

// A plain name of an entry in the working directory, one that the programs
// make or take: not empty, not "." or "..", no 0x00 (the system would take
// the name only up to it), no control byte (a listed name holding one is
// masked and stands for no file, a target holding one is refused) and no
// path character.
inline bool IsPlainName(std::string_view name, std::string_view path_characters, LeadByteTest lead_byte) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('\0') != std::string_view::npos || HoldsControlByte(name)) return false;
  return !HoldsPathCharacter(name, path_characters, lead_byte);
}

// Whether a name can be handed to the system whole: it takes a name only up
// to its first 0x00, and the file would get a name other than the one the
// log reports.
inline bool SystemTakesWhole(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// Whether Windows takes a target made from a file's tags as a file name, as
// far as the tag scanner leaves anything to refuse: the scanner drops
// / \ ? < and ", and > ends a tag, which leaves 0x00 to 0x1F, ':', '*' and
// '|'. Asked for the renaming pass's targets on every platform, so that a
// folder named on Linux copies to a Windows disk and both programs leave
// the same folder. The queueing pass and the undo keep the names a folder
// has.
inline bool WindowsTakesTarget(std::string_view target) {
  for (char c : target) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == ':' || c == '*' || c == '|') return false;
  }
  return true;
}
