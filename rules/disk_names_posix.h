// Names on Linux: the program holds code page 1251 names everywhere, as the
// Windows A calls do; the disk's names are UTF-8. This converts at that edge,
// with the fixed table of vocabulary/codepage.h and no locale, as Windows
// converts for its A calls (without Windows's "best fit": a character the
// code page lacks is shown as '?').
#pragma once

#include <cstddef>
#include <string>

// Room for any name the program hands over: a target name is at most 1028
// code page 1251 bytes, each at most 3 bytes of UTF-8. A longer name (from
// an edited log) does not fit and is refused like a name the system refuses.
constexpr std::size_t kDiskNameSize = 4096;

// The UTF-8 disk name of a code page 1251 name, up to its first 0x00, as
// the system receives it. Returns nullptr when it does not fit.
const char* DiskName(const std::string& name, char (&disk)[kDiskNameSize]);

// The code page 1251 name of a UTF-8 disk name. Returns false when the name
// cannot be given exactly: each character that the code page lacks, and
// each byte that is not part of a UTF-8 character, is then a '?'. A
// character beyond U+FFFF gives two, as Windows shows its two UTF-16 halves.
// `name` keeps its capacity, so listing a folder does not allocate per entry.
bool ProgramName(const char* disk, std::string& name);
