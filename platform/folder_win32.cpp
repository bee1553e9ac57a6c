// Win32 body of the folder's services (the listing, what stands at a name,
// the rename, the head read, the log file, the undo's looks): kernel32
// calls that every Windows since XP has, and nothing of the C runtime's
// file layer. It holds the system calls and the translation of Windows
// errors into failure codes; the rules above them are portable
// (services_common.cpp). The console's services are in console_win32.cpp.
#include <windows.h>

#include <cstring>

#include "platform/native.h"
#include "platform/services.h"
#include "platform/win32_body.h"
#include "rules/windows_entry_rules.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

using win32_body::AnsiLeadByte;
using win32_body::AnsiUpperFold;
using win32_body::FailureCode;
using win32_body::FindEntry;
using win32_body::FromNative;
using win32_body::LastFailure;
using win32_body::Native;
using win32_body::ReadFull;

IoResult NativeLogOpen(const char* name, bool empty, NativeHandle& handle) {
  // OPEN_ALWAYS, not CREATE_ALWAYS, and the reparse point itself rather than
  // what it names: an existing entry is looked at before anything is
  // emptied, so that a link (which CreateFileA would follow) or a second
  // hard link never has the log written through it. CREATE_ALWAYS refused a
  // hidden or system file; WindowsLogCheck keeps that.
  SetLastError(ERROR_SUCCESS);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure(kAccessDenied);
  BY_HANDLE_FILE_INFORMATION info;
  IoResult code = 0;
  if (!GetFileInformationByHandle(file, &info)) {
    code = LastFailure(kAccessDenied);
  } else {
    // The reparse tag is in the listing's entry (XP has no
    // GetFileInformationByHandleEx).
    DWORD tag = 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      WIN32_FIND_DATAA entry;
      HANDLE find = FindFirstFileA(name, &entry);
      if (find == INVALID_HANDLE_VALUE) {
        code = kAccessDenied;
      } else {
        tag = entry.dwReserved0;
        FindClose(find);
      }
    }
    if (code == 0) code = WindowsLogCheck(info.dwFileAttributes, info.nNumberOfLinks, tag);
  }
  if (code == 0) {
    SetLastError(ERROR_SUCCESS);
    if (SetFilePointer(file, 0, nullptr, empty ? FILE_BEGIN : FILE_END) == INVALID_SET_FILE_POINTER ||
        (empty && !SetEndOfFile(file))) {
      code = LastFailure(kAccessDenied);
    }
  }
  if (code != 0) {
    CloseHandle(file);
    return code;
  }
  handle = FromNative(file);
  return 0;
}

bool NativeClose(NativeHandle handle) { return CloseHandle(Native(handle)) != 0; }

namespace {

// A found entry's name, and whether it may stand for a file.
void TakeFound(const WIN32_FIND_DATAA& found, std::string& name, bool& plain) {
  name.assign(found.cFileName);
  plain = WindowsEntryMayStand(found.dwFileAttributes, found.dwReserved0, found.cFileName, AnsiLeadByte);
}

}  // namespace

// FindFirstFileA matches a pattern against the 8.3 short names too: "*.mid"
// would take up "notes.middle" by its short name NOTES~1.MID, a file that is
// no .mid file. The portable listing takes only entries whose long name
// ends with the suffix.
bool NativeListFirst(DirListing& listing, std::string& name, bool& plain) {
  char pattern[16] = "*";
  std::strncat(pattern, listing.suffix, sizeof pattern - 2);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  listing.native = reinterpret_cast<NativeHandle>(find);
  TakeFound(found, name, plain);
  return true;
}

bool NativeListNext(DirListing& listing, std::string& name, bool& plain) {
  WIN32_FIND_DATAA found;
  // The end of the listing (ERROR_NO_MORE_FILES) and a failed step both end
  // the pass alike.
  if (!FindNextFileA(Native(listing.native), &found)) return false;
  TakeFound(found, name, plain);
  return true;
}

void NativeListClose(DirListing& listing) {
  FindClose(Native(listing.native));
  listing.native = kNoHandle;
}

// A name that Windows may take for a device is never handed to a call that
// opens or looks up a file (the listing gives no such entry a file's place;
// these are the last guard): a serial port's open can wait for ever.
bool NativeFileExists(const std::string& name) {
  if (IsWindowsDeviceName(name)) return false;
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool NativeRenameNoReplace(const std::string& from, const std::string& to) {
  // A colon makes MoveFileA read the name as a drive-relative path ("C: - x.mid"
  // would move the file to another drive's current folder) or as a stream of
  // another file, and a slash or backslash as a path; "nul.mid" may be the
  // device. Whatever reaches a rename must stay a file's name in this folder.
  if (IsWindowsDeviceName(from) || !IsPlainName(to)) return false;
  return MoveFileA(from.c_str(), to.c_str()) != 0;  // fails when `to` exists
}

// MoveFileA renames without replacing in one call: no step is ever left
// half made.
void NativeSettleInterruptedRename() {}

IoResult NativeHeadOpen(OpenedFile& file, const std::string& name) {
  if (IsWindowsDeviceName(name)) return kFileNotFound;
  SetLastError(ERROR_SUCCESS);
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure(kAccessDenied);
  file.handle = FromNative(handle);
  return 0;
}

IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  return ReadFull(Native(file.handle), buffer, size, count);
}

// ---- The undo's services ----

ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure) {
  WIN32_FIND_DATAA entry;
  SetLastError(ERROR_SUCCESS);
  if (!FindEntry(name, entry)) {
    DWORD error = GetLastError();
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_NO_MORE_FILES) {
      return ReadOpenOutcome::kMissing;
    }
    failure = FailureCode(error);
    return ReadOpenOutcome::kFailed;
  }
  // A symbolic link or a junction is a reparse point whose tag is a name
  // surrogate: it stands for another name, never read through. Other
  // reparse points, such as cloud files (OneDrive), are the files themselves.
  if (IsWindowsLink(entry.dwFileAttributes, entry.dwReserved0)) return ReadOpenOutcome::kLink;
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ReadOpenOutcome::kDirectory;
  SetLastError(ERROR_SUCCESS);
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return ReadOpenOutcome::kHeld;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ReadOpenOutcome::kMissing;
    failure = error == ERROR_SUCCESS ? kAccessDenied : FailureCode(error);
    return ReadOpenOutcome::kFailed;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return ReadOpenOutcome::kNotAFile;
  }
  LARGE_INTEGER size;
  file.handle = FromNative(handle);
  file.size = GetFileSizeEx(handle, &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
  return ReadOpenOutcome::kOpened;
}

NameLookups NativeStartNameLookups() {
  NameLookups lookups;
  lookups.fold = AnsiUpperFold();
  return lookups;
}

NameStand NativeStandAt(const NameLookups&, const std::string& name) {
  WIN32_FIND_DATAA entry;
  if (!FindEntry(name, entry)) return {};
  EntryKind kind = WindowsEntryKind(entry.dwFileAttributes, entry.dwReserved0);
  // cFileName, never cAlternateFileName: "ABBA~1.MID" finds its file by
  // the short name, and is not its name.
  return {kind, name == entry.cFileName};
}
