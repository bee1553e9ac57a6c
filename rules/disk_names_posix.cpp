// The POSIX body's name conversion (see disk_names_posix.h).
#include "rules/disk_names_posix.h"

#include "vocabulary/codepage.h"

namespace {

// The code page 1251 byte of a character, or 0 when the code page has none.
unsigned char Cp1251Byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(0xC0 + (c - 0x0410));  // А..я
  for (int i = 0; i < 0x40; ++i) {
    if (kCp1251Upper[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

}  // namespace

const char* DiskName(const std::string& name, char (&disk)[kDiskNameSize]) {
  std::size_t out = 0;
  for (unsigned char byte : name) {
    if (byte == 0) break;
    if (out + 4 > kDiskNameSize) return nullptr;
    char32_t c = byte < 0x80 ? byte : kCp1251Upper[byte - 0x80];
    if (c < 0x80) {
      disk[out++] = static_cast<char>(c);
    } else if (c < 0x800) {
      disk[out++] = static_cast<char>(0xC0 | (c >> 6));
      disk[out++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      disk[out++] = static_cast<char>(0xE0 | (c >> 12));
      disk[out++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      disk[out++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  disk[out] = '\0';
  return disk;
}

bool ProgramName(const char* disk, std::string& name) {
  name.clear();
  bool exact = true;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(disk);
  while (*p != 0) {
    unsigned char lead = *p;
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = length > 0;
    for (int i = 1; valid && i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) valid = false;
      else c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, UTF-16 halves and values past U+10FFFF are no characters.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) valid = false;
    if (!valid) {
      name.push_back('?');
      exact = false;
      ++p;
      continue;
    }
    p += length;
    unsigned char byte = Cp1251Byte(c);
    if (byte != 0 || c == 0) {
      name.push_back(static_cast<char>(byte));
    } else {
      name.append(c > 0xFFFF ? "??" : "?");
      exact = false;
    }
  }
  return exact;
}

