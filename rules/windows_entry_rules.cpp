#include "rules/windows_entry_rules.h"

bool WindowsEntryMayStand(std::uint32_t attributes, std::uint32_t reparse_tag, std::string_view name,
                          LeadByteTest lead_byte) {
  if (HoldsControlByte(name) || IsWindowsLink(attributes, reparse_tag)) return false;
  // "aux.mid._mlt_": opened by its name, it may be the serial port rather
  // than the file listed (Windows before 11 resolves a device's base name
  // with any extension). Nothing opens it.
  if (IsWindowsDeviceName(name)) return false;
  // The listing gives names in the ANSI code page, and Windows fills in a
  // "best fit" for a character the code page lacks: FULLWIDTH SOLIDUS
  // becomes '/', FULLWIDTH REVERSE SOLIDUS '\', FULLWIDTH COLON ':', so a
  // listed name can lead out of the folder ("../victim.mid") or to another
  // drive. No entry of this folder has such a name.
  return !HoldsPathCharacter(name, kWindowsPathCharacters, lead_byte);
}

IoResult WindowsLogCheck(std::uint32_t attributes, std::uint32_t links, std::uint32_t reparse_tag) {
  if (IsWindowsLink(attributes, reparse_tag)) return kAccessDenied;
  if ((attributes & (kWinAttributeDirectory | kWinAttributeReadOnly | kWinAttributeHidden | kWinAttributeSystem)) != 0) {
    return kAccessDenied;
  }
  return links > 1 ? kAccessDenied : 0;  // some file systems tell no count (0)
}
