// Win32 body of melotrim-preview's look at the folder: kernel32 calls that
// read, never write, with the folder part's verdicts (windows_entry_rules.h,
// win32_body.h). A file is opened for reading with share mode 0, which a
// holder of the file refuses with a sharing violation, as it refuses the
// renaming pass's open.
#include <windows.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/look.h"
#include "rules/system_name_rules.h"
#include "platform/win32_body.h"
#include "rules/windows_entry_rules.h"

using win32_body::AnsiLeadByte;
using win32_body::AnsiUpperFold;
using win32_body::FindEntry;
using win32_body::LastFailure;
using win32_body::ReadFull;

namespace {

// The blocks in which files are read whole and compared.
constexpr int kLookBlock = 1 << 16;

// A name that may be a device is never opened (the listing's verdict keeps
// it from the picture's files; this is the last guard).
HANDLE OpenForReading(const std::string& name, DWORD share) {
  if (IsWindowsDeviceName(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileA(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::size_t Utf16Units(const std::string& name) {
  if (name.empty()) return 0;
  int units = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  return units > 0 ? static_cast<std::size_t>(units) : name.size();
}

}  // namespace

void KeepFreedMemory() {}

bool LookAtFolder(std::vector<LookedEntry>& entries) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA("*", &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  LookedEntry entry;
  do {
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    entry.name.assign(found.cFileName);
    entry.plain = WindowsEntryMayStand(found.dwFileAttributes, found.dwReserved0, found.cFileName, AnsiLeadByte);
    entry.kind = WindowsEntryKind(found.dwFileAttributes, found.dwReserved0);
    entries.push_back(entry);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return true;
}

HeadLook LookAtHead(const std::string& name, unsigned char* buffer, int size, int& count, IoResult& failure) {
  count = 0;
  failure = 0;
  DWORD attributes = IsWindowsDeviceName(name) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    failure = kAccessDenied;
    return HeadLook::kReadOnly;
  }
  SetLastError(ERROR_SUCCESS);
  HANDLE file = OpenForReading(name, 0);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      failure = kAccessDenied;
      return HeadLook::kHeld;
    }
    failure = LastFailure(kAccessDenied);
    return HeadLook::kUnreadable;
  }
  HeadLook outcome = HeadLook::kRead;
  if (IoResult code = ReadFull(file, buffer, size, count)) {
    failure = code;
    outcome = HeadLook::kUnreadable;
  }
  CloseHandle(file);
  return outcome;
}

bool LookSameContents(const std::string& a, const std::string& b) {
  HANDLE fa = OpenForReading(a, FILE_SHARE_READ);
  if (fa == INVALID_HANDLE_VALUE) return false;
  HANDLE fb = OpenForReading(b, FILE_SHARE_READ);
  LARGE_INTEGER sa, sb;
  bool same = fb != INVALID_HANDLE_VALUE && GetFileSizeEx(fa, &sa) && GetFileSizeEx(fb, &sb) &&
              sa.QuadPart == sb.QuadPart;
  // The blocks are the call's own, on the heap (the main thread's stack is
  // 1 MiB on Windows).
  std::vector<unsigned char> ba(kLookBlock), bb(kLookBlock);
  auto read = [](HANDLE file) {
    return [file](unsigned char* block, int size, int& count) { return ReadFull(file, block, size, count) == 0; };
  };
  same = same && SameBlocks(read(fa), read(fb), ba.data(), bb.data(), kLookBlock);
  CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  return same;
}

std::string LookAtInterruptedRename() { return {}; }  // Windows renames need no stand-in step

IoResult LookAtLog(const char* name, bool& held) {
  held = false;
  WIN32_FIND_DATAA entry;
  if (!FindEntry(name, entry)) return 0;  // a new log; the folder's refusal to take one is not foreseen
  SetLastError(ERROR_SUCCESS);
  HANDLE file = OpenForReading(name, 0);
  DWORD links = 1;
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (held) return kAccessDenied;
  } else {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) links = info.nNumberOfLinks;
    CloseHandle(file);
  }
  return WindowsLogCheck(entry.dwFileAttributes, links, entry.dwReserved0);
}

NameFold LookNameFold(const std::vector<LookedEntry>&) { return AnsiUpperFold(); }

NameRefusal LookNameRefusal(const std::string& name) {
  // Asked once: the working folder is the same for the whole look (the
  // programs never change it), so one value serves the process.
  static const std::size_t folder_units = static_cast<std::size_t>(win32_body::CurrentFolderUnits());
  return WindowsNameRefusal(name, Utf16Units(name), folder_units);
}
