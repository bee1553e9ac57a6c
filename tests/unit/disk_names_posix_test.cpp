// The POSIX body's name conversion, against glibc's iconv as the oracle for
// code page 1251: not against the program's own table.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "rules/disk_names_posix.h"

namespace {

// UTF-8 of one code page 1251 byte, as glibc converts it; empty when glibc
// leaves the byte undefined.
std::string IconvUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_p = in;
  char* out_p = out;
  std::size_t in_left = 1, out_left = sizeof out;
  std::size_t rc = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  return std::string(out, static_cast<std::size_t>(out_p - out));
}

std::string Disk(const std::string& name) {
  char disk[kDiskNameSize];
  const char* out = DiskName(name, disk);
  return out == nullptr ? std::string("<none>") : std::string(out);
}

TEST(DiskNames, EveryHighByteAsGlibcConvertsIt) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    unsigned char byte = static_cast<unsigned char>(b);
    std::string utf8 = IconvUtf8(byte);
    // glibc leaves 0x98 undefined; Windows maps it to U+0098, and so do we.
    if (b == 0x98) {
      EXPECT_EQ(utf8, "");
      utf8 = "\xC2\x98";
    }
    ASSERT_FALSE(utf8.empty()) << std::hex << b;
    std::string name = std::string("a") + static_cast<char>(byte) + ".mid";
    EXPECT_EQ(Disk(name), "a" + utf8 + ".mid") << std::hex << b;
    std::string back;
    EXPECT_TRUE(ProgramName(("a" + utf8 + ".mid").c_str(), back)) << std::hex << b;
    EXPECT_EQ(back, name) << std::hex << b;
  }
}

TEST(DiskNames, AsciiPassesAndZeroEndsTheName) {
  EXPECT_EQ(Disk("Abc - x.mid"), "Abc - x.mid");
  EXPECT_EQ(Disk(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(Disk(std::string(kDiskNameSize, 'a')), "<none>");
  EXPECT_EQ(Disk(std::string(1500, '\xC0')).size(), 3000u);  // А: two bytes each
}

TEST(DiskNames, NamesTheCodePageCannotHoldAreMarked) {
  struct {
    const char* disk;
    const char* program;
  } cases[] = {
      {"\xE6\x97\xA5\xE6\x9C\xAC.mid", "??.mid"},  // 日本: characters the code page lacks
      {"\xF0\x9F\x98\x80.mid", "??.mid"},          // beyond U+FFFF: two, as Windows's UTF-16 halves
      {"caf\xC3\xA9.mid", "caf?.mid"},             // é: no best fit
      {"\xFF.mid", "?.mid"},                       // no UTF-8 at all
      {"\xC0\xAF.mid", "??.mid"},                  // an overlong '/'
      {"\xED\xA0\x80.mid", "???.mid"},             // a UTF-16 half
      {"\xD0.mid", "?.mid"},                       // cut short
  };
  for (const auto& c : cases) {
    std::string name;
    EXPECT_FALSE(ProgramName(c.disk, name)) << c.disk;
    EXPECT_EQ(name, c.program) << c.disk;
  }
}

}  // namespace
