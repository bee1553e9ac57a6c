// The Windows listing's verdict and the Windows log check, as pure functions
// of what the system tells: tested here, since Wine shows neither links nor
// reparse tags as Windows does.
#include "rules/windows_entry_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "vocabulary/failure_codes.h"

namespace {

constexpr std::uint32_t kNormal = 0x80;        // FILE_ATTRIBUTE_NORMAL
constexpr std::uint32_t kArchive = 0x20;       // FILE_ATTRIBUTE_ARCHIVE
constexpr std::uint32_t kSymlink = 0xA000000C;      // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t kJunction = 0xA0000003;     // IO_REPARSE_TAG_MOUNT_POINT
constexpr std::uint32_t kCloudFiles = 0x9000001A;   // IO_REPARSE_TAG_CLOUD_6, a OneDrive placeholder
constexpr std::uint32_t kDedup = 0x80000013;        // IO_REPARSE_TAG_DEDUP
constexpr std::uint32_t kOneDriveFile = kArchive | kWinAttributeReparsePoint | 0x400000;  // RECALL_ON_DATA_ACCESS

constexpr LeadByteTest SingleByte = NoLeadBytes;
bool ShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(WindowsEntryVerdict, Table) {
  struct {
    const char* what;
    std::uint32_t attributes;
    std::uint32_t tag;
    std::string name;
    LeadByteTest lead;
    bool may_stand;
    std::string shown;
  } cases[] = {
      {"a plain file", kArchive, 0, "a.mid", SingleByte, true, "a.mid"},
      {"hidden and system files", kWinAttributeHidden | kWinAttributeSystem, 0, "h.mid", SingleByte, true, "h.mid"},
      {"a folder", kWinAttributeDirectory, 0, "d.mid", SingleByte, true, "d.mid"},
      {"a symbolic link to a file", kArchive | kWinAttributeReparsePoint, kSymlink, "l.mid", SingleByte, false, "l.mid"},
      {"a directory link", kWinAttributeDirectory | kWinAttributeReparsePoint, kSymlink, "l.mid", SingleByte, false,
       "l.mid"},
      {"a junction", kWinAttributeDirectory | kWinAttributeReparsePoint, kJunction, "j.mid", SingleByte, false,
       "j.mid"},
      {"a OneDrive placeholder", kOneDriveFile, kCloudFiles, "c.mid", SingleByte, true, "c.mid"},
      {"a deduplicated file", kArchive | kWinAttributeReparsePoint, kDedup, "c.mid", SingleByte, true, "c.mid"},
      {"a tag without the reparse attribute means nothing", kArchive, kSymlink, "a.mid", SingleByte, true, "a.mid"},
      {"a best-fit slash", kArchive, 0, "../victim.mid", SingleByte, false, "../victim.mid"},
      {"a best-fit backslash", kArchive, 0, "sub\\inner.mid", SingleByte, false, "sub\\inner.mid"},
      {"a best-fit colon", kArchive, 0, "C:x.mid", SingleByte, false, "C:x.mid"},
      {"CR LF in the name", kArchive, 0, "a\r\nb.mid", SingleByte, false, "a??b.mid"},
      {"an escape", kArchive, 0, "e\x1b[2J.mid", SingleByte, false, "e?[2J.mid"},
      {"a device's name", kArchive, 0, "aux.mid._mlt_", SingleByte, false, "aux.mid._mlt_"},
      {"a device's name with a space", kArchive, 0, "CON .mid", SingleByte, false, "CON .mid"},
      {"no device's name", kArchive, 0, "com10.mid", SingleByte, true, "com10.mid"},
      {"0x7F and 0x20 are no control bytes here", kArchive, 0, "a\x7f b.mid", SingleByte, true, "a\x7f b.mid"},
      {"a backslash as a trail byte", kArchive, 0, "\x95\\.mid", ShiftJisLead, true, "\x95\\.mid"},
      {"a backslash after a single-byte character", kArchive, 0, "\x95\\.mid", SingleByte, false, "\x95\\.mid"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(WindowsEntryMayStand(c.attributes, c.tag, c.name, c.lead), c.may_stand) << c.what;
    std::string shown = c.name;  // as the listing gives it
    MaskControlBytes(shown);
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST(WindowsEntryKind, Table) {
  struct {
    const char* what;
    std::uint32_t attributes, tag;
    EntryKind kind;
  } cases[] = {
      {"a file", kArchive, 0, EntryKind::kFile},
      {"a folder", kWinAttributeDirectory, 0, EntryKind::kDirectory},
      {"a symbolic link to a file", kArchive | kWinAttributeReparsePoint, kSymlink, EntryKind::kSpecial},
      {"a directory link", kWinAttributeDirectory | kWinAttributeReparsePoint, kSymlink, EntryKind::kSpecial},
      {"a cloud placeholder stays a file", kArchive | kWinAttributeReparsePoint, kCloudFiles, EntryKind::kFile},
      {"a tag without the reparse attribute means nothing", kArchive, kSymlink, EntryKind::kFile},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsEntryKind(c.attributes, c.tag), c.kind) << c.what;
}

TEST(WindowsLogCheck, Table) {
  struct {
    const char* what;
    std::uint32_t attributes;
    std::uint32_t links;
    std::uint32_t tag;
    int code;
  } cases[] = {
      {"a new or plain log", kNormal, 1, 0, 0},
      {"an archived log", kArchive, 1, 0, 0},
      {"a file system that counts no links", kArchive, 0, 0, 0},
      {"a OneDrive placeholder", kOneDriveFile, 1, kCloudFiles, 0},
      {"a second hard link", kArchive, 2, 0, kAccessDenied},
      {"a symbolic link", kArchive | kWinAttributeReparsePoint, 1, kSymlink, kAccessDenied},
      {"a junction", kWinAttributeDirectory | kWinAttributeReparsePoint, 1, kJunction, kAccessDenied},
      {"read-only", kWinAttributeReadOnly, 1, 0, kAccessDenied},
      {"hidden", kWinAttributeHidden | kArchive, 1, 0, kAccessDenied},
      {"system", kWinAttributeSystem, 1, 0, kAccessDenied},
      {"a folder", kWinAttributeDirectory, 1, 0, kAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsLogCheck(c.attributes, c.links, c.tag), c.code) << c.what;
}

}  // namespace
