// The code pages of the program: code page 866 on the console, code page
// 1251 in the logs and in names. Plain C++, no system header.
//
// Fixed texts are written as UTF-8 in the source and turned into code page
// bytes at compile time. Only the characters the program's texts use are
// known there: ASCII, the Russian alphabet and the no-break space. Any other
// character stops the build.
#pragma once

#include <cstddef>
#include <string_view>

#include "vocabulary/name_fold.h"

// The bytes of one fixed text; `size` is both its byte and character count.
template <std::size_t N>
struct CodePageText {
  char bytes[N] = {};  // the text in its code page
  int size = 0;        // how many bytes of `bytes` are the text

  constexpr std::string_view view() const { return {bytes, static_cast<std::size_t>(size)}; }
  constexpr operator std::string_view() const { return view(); }
};

namespace codepage_detail {

enum class Page { k866, k1251 };

// Decodes one UTF-8 sequence at s[i]; advances i past it.
template <std::size_t N>
consteval char32_t DecodeUtf8(const char8_t (&s)[N], std::size_t& i) {
  char32_t c = s[i];
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if ((c & 0xE0) == 0xC0) {
    char32_t d = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
    i += 2;
    return d;
  }
  if ((c & 0xF0) == 0xE0) {
    char32_t d = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
    i += 3;
    return d;
  }
  throw "a fixed text holds a character the code pages do not know";
}

consteval unsigned char Encode(char32_t c, Page page) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (page == Page::k866) {
    if (c >= U'А' && c <= U'п') return static_cast<unsigned char>(0x80 + (c - U'А'));
    if (c >= U'р' && c <= U'я') return static_cast<unsigned char>(0xE0 + (c - U'р'));
    if (c == U'Ё') return 0xF0;
    if (c == U'ё') return 0xF1;
    if (c == U'\u00A0') return 0xFF;
  } else {
    if (c >= U'А' && c <= U'я') return static_cast<unsigned char>(0xC0 + (c - U'А'));
    if (c == U'Ё') return 0xA8;
    if (c == U'ё') return 0xB8;
    if (c == U'\u00A0') return 0xA0;
  }
  throw "a fixed text holds a character its code page does not know";
}

template <std::size_t N>
consteval CodePageText<N> Convert(const char8_t (&s)[N], Page page) {
  CodePageText<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last element is the literal's terminating zero
    out.bytes[out.size++] = static_cast<char>(Encode(DecodeUtf8(s, i), page));
  }
  return out;
}

}  // namespace codepage_detail

// Console text: code page 866 bytes.
template <std::size_t N>
consteval CodePageText<N> Cp866(const char8_t (&s)[N]) {
  return codepage_detail::Convert(s, codepage_detail::Page::k866);
}

// Log text: code page 1251 bytes.
template <std::size_t N>
consteval CodePageText<N> Cp1251(const char8_t (&s)[N]) {
  return codepage_detail::Convert(s, codepage_detail::Page::k1251);
}

// ---- Code page 1251 at run time ----

// The character of each code page 1251 byte from 0x80 on (index: byte -
// 0x80), as Windows maps it; 0x98, which the code page leaves undefined,
// becomes U+0098 there too. The bytes below 0x80 are ASCII.
inline constexpr char16_t kCp1251Upper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
static_assert(kCp1251Upper[0xC0 - 0x80] == 0x0410 && kCp1251Upper[0xFF - 0x80] == 0x044F);

// ---- Code page 866 at run time ----

// The character of each code page 866 byte from 0x80 on (index: byte -
// 0x80), as Windows maps it. The bytes below 0x80 are ASCII.
inline constexpr char16_t kCp866Upper[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
static_assert(kCp866Upper[0x80 - 0x80] == 0x0410 && kCp866Upper[0xFF - 0x80] == 0x00A0);

// The UTF-8 form of one code page 866 byte, into `out`; returns its length
// (1 to 3). A Linux terminal shows the console's text so.
constexpr int Cp866ToUtf8(unsigned char byte, unsigned char out[3]) {
  char32_t c = byte < 0x80 ? byte : kCp866Upper[byte - 0x80];
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 3;
}

namespace codepage_detail {

struct ByteMap {
  unsigned char table[256];
};

consteval ByteMap MakeCp1251To866() {
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) {
    map.table[byte] = byte < 0x80 ? static_cast<unsigned char>(byte) : static_cast<unsigned char>('?');
    if (byte < 0x80) continue;
    for (int other = 0x80; other < 256; ++other) {
      if (kCp866Upper[other - 0x80] == kCp1251Upper[byte - 0x80]) map.table[byte] = static_cast<unsigned char>(other);
    }
  }
  return map;
}

}  // namespace codepage_detail

// Each code page 1251 byte's code page 866 byte: the same character, or
// '?' where code page 866 lacks it (Ђ, ‚, €, ...). The companions show
// names on the console so.
inline constexpr codepage_detail::ByteMap kCp1251To866 = codepage_detail::MakeCp1251To866();
static_assert(kCp1251To866.table[0xC0] == 0x80 && kCp1251To866.table[0xFF] == 0xEF && kCp1251To866.table[0xA8] == 0xF0);
static_assert(kCp1251To866.table[0x80] == '?' && kCp1251To866.table[0xA0] == 0xFF && kCp1251To866.table[0x61] == 0x61);

// A fixed text in both code pages: 866 for the console, 1251 for a log.
template <std::size_t N>
struct BothPages {
  CodePageText<N> console;
  CodePageText<N> log;
};

template <std::size_t N>
consteval BothPages<N> Both(const char8_t (&s)[N]) {
  return {Cp866(s), Cp1251(s)};
}

// How letter case folds in code page 1251: each byte's capital, or the byte
// itself where it has none. Every letter pair the code page holds folds:
// the ASCII letters and all Cyrillic ones (А to Я and а to я, Ё/ё, Ђ/ђ,
// Ѓ/ѓ, Є/є, Ѕ/ѕ, І/і, Ї/ї, Ј/ј, Љ/љ, Њ/њ, Ћ/ћ, Ќ/ќ, Ў/ў, Џ/џ, Ґ/ґ). It is
// made from kCp1251Upper by Unicode's rule for these blocks, so that it
// cannot disagree with the characters the bytes stand for.
namespace codepage_detail {

// The character of a code page 1251 byte.
constexpr char32_t Cp1251Char(int byte) { return byte < 0x80 ? static_cast<char32_t>(byte) : kCp1251Upper[byte - 0x80]; }

// The capital of a character, for the letters code page 1251 holds.
constexpr char32_t CapitalOf(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а..я -> А..Я
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ..џ -> Ѐ..Џ (ё, ђ, ѓ, є, ѕ, і, ї, ј, љ, њ, ћ, ќ, ў, џ)
  if (c == 0x0491) return 0x0490;                   // ґ -> Ґ
  return c;
}

consteval NameFold MakeCp1251Fold() {
  NameFold fold{};
  for (int byte = 0; byte < 256; ++byte) {
    char32_t capital = CapitalOf(Cp1251Char(byte));
    fold.table[byte] = static_cast<unsigned char>(byte);
    for (int other = 0; other < 256; ++other) {
      if (Cp1251Char(other) == capital) fold.table[byte] = static_cast<unsigned char>(other);
    }
  }
  return fold;
}

}  // namespace codepage_detail

inline constexpr NameFold kCp1251Fold = codepage_detail::MakeCp1251Fold();
static_assert(kCp1251Fold['a'] == 'A' && kCp1251Fold[0xFF] == 0xDF && kCp1251Fold[0xB8] == 0xA8);
