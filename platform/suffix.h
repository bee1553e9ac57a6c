// The listing's name test, the same on every platform: does the name end
// with the suffix, ASCII letters compared without regard to case (as the
// Windows pattern "*.mid" matches "A.MID")? Other bytes compare as they are.
#pragma once

#include <cstddef>
#include <cstring>

inline bool EndsWithIgnoringCase(const char* name, std::size_t length, const char* suffix) {
  std::size_t suffix_length = std::strlen(suffix);
  if (length < suffix_length) return false;
  const char* tail = name + (length - suffix_length);
  for (std::size_t i = 0; i < suffix_length; ++i) {
    unsigned char a = static_cast<unsigned char>(tail[i]);
    unsigned char b = static_cast<unsigned char>(suffix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}
