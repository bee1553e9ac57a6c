#include "vocabulary/codepage.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(CodePage, RussianLettersInBothPages) {
  constexpr auto a866 = Cp866(u8"АЯаяпрЁё\u00A0z");
  constexpr auto a1251 = Cp1251(u8"АЯаяпрЁё\u00A0z");
  static_assert(a866.size == 10 && a1251.size == 10);
  EXPECT_EQ(a866.view(), std::string_view("\x80\x9f\xa0\xef\xaf\xe0\xf0\xf1\xff" "z"));
  EXPECT_EQ(a1251.view(), std::string_view("\xc0\xdf\xe0\xff\xef\xf0\xa8\xb8\xa0" "z"));
}

}  // namespace
