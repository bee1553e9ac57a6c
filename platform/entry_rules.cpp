#include "platform/entry_rules.h"

#include "vocabulary/failure_codes.h"

bool MaskControlBytes(std::string& name) {
  bool masked = false;
  for (char& c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x01 && byte <= 0x1F) {
      c = '?';
      masked = true;
    }
  }
  return masked;
}

bool HoldsPathCharacter(std::string_view name, LeadByteTest lead_byte) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '\\' || c == ':') return true;
    if (c >= 0x80 && lead_byte(c)) ++i;
  }
  return false;
}

bool WindowsEntryMayStand(std::uint32_t attributes, std::uint32_t reparse_tag, std::string& name,
                          LeadByteTest lead_byte) {
  bool masked = MaskControlBytes(name);
  if (masked) return false;
  if ((attributes & kWinAttributeReparsePoint) != 0 && IsNameSurrogate(reparse_tag)) return false;
  // The listing gives names in the ANSI code page, and Windows fills in a
  // "best fit" for a character the code page lacks: FULLWIDTH SOLIDUS
  // becomes '/', FULLWIDTH REVERSE SOLIDUS '\', FULLWIDTH COLON ':', so a
  // listed name can lead out of the folder ("../victim.mid") or to another
  // drive. No entry of this folder has such a name.
  return !HoldsPathCharacter(name, lead_byte);
}

int WindowsLogCheck(std::uint32_t attributes, std::uint32_t links, std::uint32_t reparse_tag) {
  if ((attributes & kWinAttributeReparsePoint) != 0 && IsNameSurrogate(reparse_tag)) return kAccessDenied;
  if ((attributes & (kWinAttributeDirectory | kWinAttributeReadOnly | kWinAttributeHidden | kWinAttributeSystem)) != 0) {
    return kAccessDenied;
  }
  return links > 1 ? kAccessDenied : 0;  // some file systems tell no count (0)
}
