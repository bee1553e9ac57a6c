// What a name may be: the rules that hold on every platform, as pure
// functions over a name's bytes (code page 1251 on both platforms, or the
// ANSI code page on Windows). The platform bodies, the passes and the undo
// ask these; the Windows rules over what the system tells of an entry (its
// attributes, its reparse tag) are in rules/windows_entry_rules.h.
// Plain C++, no system header.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/names.h"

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

// Whether Windows takes `name` for a device rather than a file of the
// folder: the part before its first dot, with the spaces and dots at its
// end cut off, is CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, COM or
// LPT with a superscript digit 1 to 3 (code page 1252's bytes 0xB9, 0xB2,
// 0xB3; code page 1251 gets a best fit, "COM1" or "COM?"), CONIN$ or
// CONOUT$, ASCII letters without regard to case. "con.mid", "Con .txt" and
// "COM1" name devices on many versions of Windows (not all: Windows 11
// frees "con.mid"); a name that may be a device is never opened as a file.
constexpr bool IsWindowsDeviceName(std::string_view name) {
  std::string_view base = WindowsCutName(name.substr(0, name.find('.')));
  constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (base.size() == device.size() && EndsWithIgnoringCase(base, device)) return true;
  }
  std::string_view stem = base.substr(0, 3);
  if (base.size() != 4 || !(EndsWithIgnoringCase(stem, "COM") || EndsWithIgnoringCase(stem, "LPT"))) return false;
  unsigned char digit = static_cast<unsigned char>(base[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// A plain name that Windows keeps as it is and opens as a file of the
// folder: a plain name (IsPlainName) that does not end in a dot or a space
// (Windows cuts them, and the file made would have another name than the
// one the logs give) and that names no device.
inline bool IsWindowsPlainName(std::string_view name, LeadByteTest lead_byte) {
  return IsPlainName(name, kWindowsPathCharacters, lead_byte) && WindowsCutName(name).size() == name.size() &&
         !IsWindowsDeviceName(name);
}

// Whether Windows takes a target made from a file's tags as a file name, as
// far as the tag scanner leaves anything to refuse: the scanner drops
// / \ ? < and ", and > ends a tag, which leaves 0x00 to 0x1F, ':', '*' and
// '|'; and a name that Windows may take for a device. Asked for the
// renaming pass's targets on every platform, so that a folder named on
// Linux copies to a Windows disk and both programs leave the same folder. The queueing pass and the undo keep the names a folder
// has.
inline bool WindowsTakesTarget(std::string_view target) {
  for (char c : target) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == ':' || c == '*' || c == '|') return false;
  }
  // "Aux. Band - Song.mid": a name Windows may open as a device.
  return !IsWindowsDeviceName(target);
}
