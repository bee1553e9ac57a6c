#include "vocabulary/codepage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string_view>

namespace {

TEST(CodePage, RussianLettersInBothPages) {
  constexpr auto a866 = Cp866(u8"АЯаяпрЁё\u00A0z");
  constexpr auto a1251 = Cp1251(u8"АЯаяпрЁё\u00A0z");
  static_assert(a866.size == 10 && a1251.size == 10);
  EXPECT_EQ(a866.view(), std::string_view("\x80\x9f\xa0\xef\xaf\xe0\xf0\xf1\xff" "z"));
  EXPECT_EQ(a1251.view(), std::string_view("\xc0\xdf\xe0\xff\xef\xf0\xa8\xb8\xa0" "z"));
}

// The character of a code page 1251 byte, as the table gives it.
wint_t CharOf(int byte) { return byte < 0x80 ? static_cast<wint_t>(byte) : kCp1251Upper[byte - 0x80]; }

// The fold agrees with the C library's Unicode case mapping: each byte
// folds to the byte of its capital where the code page holds that capital,
// and stays itself otherwise (µ's capital, Greek Μ, is not in the code page).
TEST(CodePage, FoldGivesEachLetterItsUnicodeCapital) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    wint_t capital = std::towupper(CharOf(byte));
    int expected = byte;
    for (int other = 0; other < 256; ++other) {
      if (CharOf(other) == capital) expected = other;
    }
    EXPECT_EQ(kCp1251Fold[static_cast<unsigned char>(byte)], expected);
    EXPECT_EQ(kCp1251Fold[kCp1251Fold[static_cast<unsigned char>(byte)]], kCp1251Fold[static_cast<unsigned char>(byte)]);
  }
  std::setlocale(LC_CTYPE, "C");
}

// The same facts written out by hand: the Cyrillic pairs beyond А..я, by
// their bytes, and how many bytes fold at all (26 ASCII, 32 Russian, 15 more).
TEST(CodePage, FoldCoversEveryCyrillicPair) {
  const struct {
    unsigned char small, capital;
  } pairs[] = {
      {0xB8, 0xA8} /* ё Ё */, {0x90, 0x80} /* ђ Ђ */, {0x83, 0x81} /* ѓ Ѓ */, {0xBA, 0xAA} /* є Є */,
      {0xBE, 0xBD} /* ѕ Ѕ */, {0xB3, 0xB2} /* і І */, {0xBF, 0xAF} /* ї Ї */, {0xBC, 0xA3} /* ј Ј */,
      {0x9A, 0x8A} /* љ Љ */, {0x9C, 0x8C} /* њ Њ */, {0x9E, 0x8E} /* ћ Ћ */, {0x9D, 0x8D} /* ќ Ќ */,
      {0xA2, 0xA1} /* ў Ў */, {0x9F, 0x8F} /* џ Џ */, {0xB4, 0xA5} /* ґ Ґ */, {0xE0, 0xC0} /* а А */,
      {0xFF, 0xDF} /* я Я */, {'a', 'A'},          {'z', 'Z'},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(kCp1251Fold[p.small], p.capital) << int(p.small);
    EXPECT_EQ(kCp1251Fold[p.capital], p.capital) << int(p.capital);
  }
  int folded = 0;
  for (int byte = 0; byte < 256; ++byte) folded += kCp1251Fold[static_cast<unsigned char>(byte)] != byte;
  EXPECT_EQ(folded, 26 + 32 + 15);
  EXPECT_EQ(kCp1251Fold[0xB5], 0xB5);  // µ
  EXPECT_EQ(kCp1251Fold[0x98], 0x98);  // undefined in the code page
}

}  // namespace
