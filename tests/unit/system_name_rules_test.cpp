// The model of the names the systems refuse, which melotrim-preview asks
// for every rename it foresees: one row per rule and per edge.
#include "rules/system_name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WindowsRow {
  std::string name;
  std::size_t units;         // the name's UTF-16 units
  std::size_t folder_units;  // the folder's path's
  NameRefusal refusal;
};

TEST(SystemNameRules, WindowsRefusesAsItsRulesSay) {
  const std::string a255(255, 'a'), a256(256, 'a');
  const WindowsRow rows[] = {
      {"ABBA - SOS.mid", 14, 8, NameRefusal::kNone},
      {a255, 255, 3, NameRefusal::kNone},                // a name of 255 units in "C:\x"
      {a256, 256, 3, NameRefusal::kNameTooLong},
      {"x.mid", 5, 253, NameRefusal::kNone},             // 253 + '\' + 5 + the ending 0 = 260
      {"xy.mid", 6, 253, NameRefusal::kPathTooLong},     // 261
      {"CON", 3, 8, NameRefusal::kDeviceName},
      {"con.mid", 7, 8, NameRefusal::kDeviceName},
      {"Com1 .mid._mlt_", 15, 8, NameRefusal::kDeviceName},
      {"LPT9.mid", 8, 8, NameRefusal::kDeviceName},
      {"COM10.mid", 9, 8, NameRefusal::kNone},
      {"CONSOLE.mid", 11, 8, NameRefusal::kNone},
      {"NUL - x.mid", 11, 8, NameRefusal::kNone},
      {"x.mid.", 6, 8, NameRefusal::kTrailingDot},
      {"x.mid ", 6, 8, NameRefusal::kTrailingDot},
  };
  for (const WindowsRow& row : rows) {
    EXPECT_EQ(WindowsNameRefusal(row.name, row.units, row.folder_units), row.refusal) << row.name;
  }
}

TEST(SystemNameRules, LinuxCountsTheDiskNamesBytes) {
  EXPECT_EQ(PosixNameRefusal(255, 255), NameRefusal::kNone);
  EXPECT_EQ(PosixNameRefusal(256, 255), NameRefusal::kNameTooLong);
  EXPECT_EQ(PosixNameRefusal(14, 14), NameRefusal::kNone);
  EXPECT_EQ(PosixNameRefusal(15, 14), NameRefusal::kNameTooLong);
}

}  // namespace
