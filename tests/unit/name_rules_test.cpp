// The rules over a name's bytes that every platform shares.
#include "vocabulary/name_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool ShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(NameRules, PlainNames) {
  using namespace std::string_literals;
  struct {
    std::string name;
    bool posix, windows, windows_shift_jis;
  } cases[] = {
      {"a.mid", true, true, true},
      {"\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0.mid", true, true, true},  // Кино - Группа in code page 1251
      {"", false, false, false},
      {".", false, false, false},
      {"..", false, false, false},
      {"...", true, true, true},
      {"../x.mid", false, false, false},
      {"a\\b.mid", true, false, false},
      {"C:x.mid", true, false, false},
      {"a\0b.mid"s, false, false, false},
      {"\x95\\.mid", true, false, true},  // in Shift JIS the backslash ends a two-byte character
      {"\x1b]0;PWNED\x07" "a\x1b[2J.mid", false, false, false},  // no run makes a name with a control byte
      {"a\tb.mid", false, false, false},
      {"a\x7f.mid", true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainName(c.name, kPosixPathCharacters, NoLeadBytes), c.posix) << c.name;
    EXPECT_EQ(IsPlainName(c.name, kWindowsPathCharacters, NoLeadBytes), c.windows) << c.name;
    EXPECT_EQ(IsPlainName(c.name, kWindowsPathCharacters, ShiftJisLead), c.windows_shift_jis) << c.name;
  }
}

TEST(NameRules, ControlBytesAreJudgedAndMaskedApart) {
  struct {
    std::string name;
    bool holds;
    std::string masked;
  } cases[] = {
      {"a.mid", false, "a.mid"},
      {"a\r\nb.mid", true, "a??b.mid"},
      {"\x1b]0;PWNED\x07" "a.mid", true, "?]0;PWNED?a.mid"},
      {"a\x1f\x20\x7f.mid", true, "a? \x7f.mid"},  // 0x20 and 0x7F are no control bytes here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldsControlByte(c.name), c.holds) << c.masked;
    std::string name = c.name;
    MaskControlBytes(name);
    EXPECT_EQ(name, c.masked);
    EXPECT_FALSE(HoldsControlByte(name));
  }
}

TEST(NameRules, TargetsWindowsRefuses) {
  using namespace std::string_literals;
  struct {
    std::string target;
    bool taken;
  } cases[] = {
      {"ABBA - SOS.mid", true},
      {" - .mid", true},
      {"A - B: live.mid", false},
      {"A* - B.mid", false},
      {"A | B - C.mid", false},
      {"A\tB - C.mid", false},
      {"A\0B - C.mid"s, false},
      {"A\x7f - B.mid", true},
      {"Aux. Band - Song.mid", false},  // a device on Windows
      {"Auxx. Band - Song.mid", true},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsTakesTarget(c.target), c.taken) << c.target;
  EXPECT_TRUE(SystemTakesWhole("a.mid"));
  EXPECT_FALSE(SystemTakesWhole("a\0.mid"s));
}

TEST(NameRules, DeviceNames) {
  struct {
    std::string name;
    bool device;
  } cases[] = {
      {"con", true},          {"CON.mid", true},        {"con.mid._mlt_", true},    {"con .mid", true},
      {"Con. .mid", true},    {"nul.mid", true},        {"aux.mid._mlt_", true},    {"PRN.txt", true},
      {"com1.mid", true},     {"COM9.mid", true},       {"lpt1.mid._mlt_", true},   {"LPT9", true},
      {"com\xb9.mid", true}, {"LPT\xb2.mid", true},    {"lpt\xb3", true},          {"CONIN$.mid", true},
      {"conout$", true},      {"conx.mid", false},      {"com10.mid", false},       {"com0.mid", false},
      {"lpt0", false},        {"com\xb4.mid", false},   {"xcon.mid", false},        {" con.mid", false},
      {"NUL - x.mid", false}, {"Console.mid", false},   {"", false},                {".con", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWindowsDeviceName(c.name), c.device) << c.name;
}

TEST(NameRules, WindowsPlainNamesKeepTheirEndAndNameNoDevice) {
  struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"a.mid", true},          {"a.mid.", false},  {"a.mid ", false}, {"a. .", false},
      {"_mid_undo_log.txt ", false}, {"con.mid", false}, {"lpt1", false},  {"a .mid", true},
      {"a:b.mid", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWindowsPlainName(c.name, NoLeadBytes), c.plain) << c.name;
}

TEST(NameRules, NamesTheProgramsKeep) {
  struct {
    std::string name;
    bool kept;
  } cases[] = {
      {"_mid_rename_log.txt", true},  {"_mid_finish_log.txt", true}, {"_mid_undo_log.txt", true},
      {"_mid_rename_wip.txt", true},  {"_MID_UNDO_LOG.TXT", true},   {"_Mid_Rename_Wip.Txt", true},
      {"_mid_undo_log.txt ", true},   {"_mid_undo_log.txt. .", true}, {"_mid_undo_log.txt (2)", false},
      {" _mid_undo_log.txt", false},  {"_mid_undo_log.txt.mid", false}, {"_mid_undo_log.tx", false},
      {"_mid_undo_log.txt._mlt_", false}, {"", false},
      {"_mid_walk_log.txt", true},    {"_MID_WALK_LOG.TXT .", true}, {"_mid_walk_log.txt (2)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKeptName(c.name), c.kept) << c.name;
}

}  // namespace
