// Win32 body of the services: kernel32 calls that every Windows since XP has,
// and nothing of the C runtime's file or console layers, so that no code
// page is set or converted and no text mode touches a byte. It holds the
// system calls and the translation of Windows errors into failure codes; the
// rules above them are portable (channel.cpp, services_common.cpp).
#include <windows.h>

#include <cstring>

#include "platform/windows_entry_rules.h"
#include "platform/native.h"
#include "platform/services.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/names.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // first byte of the program's image

namespace {

// Windows error to failure code: device errors 19..31 become 150..162; a
// sharing violation, a directory that is not empty and a name that exists
// already all read as access denied; every other code passes unchanged.
IoResult FailureCode(DWORD error) {
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) return static_cast<int>(error) + kDeviceErrorShift;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_DIR_NOT_EMPTY || error == ERROR_ALREADY_EXISTS) {
    return kAccessDenied;
  }
  return static_cast<int>(error);
}

// The failure code of a call that just failed. Wine does not always set an
// error code for a failing call: then `fallback` stands for it.
IoResult LastFailure(IoResult fallback) {
  DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? fallback : FailureCode(error);
}

HANDLE Native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool AnsiLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_ACP, byte) != 0; }

NativeHandle FromNative(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoHandle;
  return reinterpret_cast<NativeHandle>(handle);
}

}  // namespace

void NativeStandardHandles(NativeHandle& output, bool& output_device, NativeHandle& input) {
  output = FromNative(GetStdHandle(STD_OUTPUT_HANDLE));
  output_device = output != kNoHandle && GetFileType(Native(output)) == FILE_TYPE_CHAR;
  input = FromNative(GetStdHandle(STD_INPUT_HANDLE));
}

std::uint32_t CodeOffset(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(&__ImageBase));
}

int NativeWrite(NativeHandle handle, const unsigned char* bytes, int size) {
  if (handle == kNoHandle) return 0;
  DWORD written = 0;
  // One write, as the channel's blocks go out one at a time. WriteFile can
  // report success for fewer bytes than it was handed (Wine does for a full
  // disk): the caller compares the count.
  if (!WriteFile(Native(handle), bytes, static_cast<DWORD>(size), &written, nullptr)) return 0;
  return static_cast<int>(written);
}

IoResult NativeRead(NativeHandle handle, unsigned char* bytes, int size, int& count) {
  count = 0;
  if (handle == kNoHandle) return kInvalidHandle;
  DWORD got = 0;
  SetLastError(ERROR_SUCCESS);
  DWORD mode;
  if (GetConsoleMode(Native(handle), &mode)) {
    // A console. Since Windows 8, ReadFile answers Ctrl+C or Ctrl+Break at
    // a console with success, no bytes and no error code: the same as the
    // end of input, while the system's handler is about to end the process.
    // ReadConsoleA tells the two apart: an interrupted read leaves
    // ERROR_OPERATION_ABORTED (whether it reports success or failure), and
    // Ctrl+Z comes through as the byte 0x1A, which the line input knows.
    BOOL read = ReadConsoleA(Native(handle), bytes, static_cast<DWORD>(size), &got, nullptr);
    if (got == 0 && GetLastError() == ERROR_OPERATION_ABORTED) return kReadInterrupted;
    if (read) {
      count = static_cast<int>(got);
      return 0;
    }
    return LastFailure(kInvalidHandle);
  }
  // Redirected input: a file or a pipe.
  if (ReadFile(Native(handle), bytes, static_cast<DWORD>(size), &got, nullptr)) {
    count = static_cast<int>(got);
    return 0;
  }
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return 0;  // the writer went away: the end of input
  if (error == ERROR_OPERATION_ABORTED) return kReadInterrupted;  // Windows 7's ReadFile at a console
  return LastFailure(kInvalidHandle);
}

namespace {

// Opens the log for writing, held exclusively, refusing what LogCreate
// refuses; then empties it (`empty`) or goes to its end.
IoResult OpenLog(const char* name, NativeHandle& handle, bool empty) {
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

}  // namespace

IoResult NativeLogCreate(const char* name, NativeHandle& handle) { return OpenLog(name, handle, true); }

IoResult NativeLogAppend(const char* name, NativeHandle& handle) { return OpenLog(name, handle, false); }

NameLimits FolderNameLimits() {
  // The folder's path as the ANSI calls resolve a name in it, and the
  // separator before the name (a drive's root ends with one already).
  char path[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  if (length == 0 || length > MAX_PATH) return WindowsNameLimits(MAX_PATH);  // no name fits: none is given
  int folder = static_cast<int>(length) + (path[length - 1] == '\\' ? 0 : 1);
  return WindowsNameLimits(folder);
}

bool NativeClose(NativeHandle handle) { return CloseHandle(Native(handle)) != 0; }

namespace {

// Takes a found entry when its long name ends with the suffix.
bool TakeEntry(const WIN32_FIND_DATAA& found, const char* suffix, ListedEntry& entry) {
  if (!EndsWithIgnoringCase(found.cFileName, suffix)) return false;
  entry.may_stand = WindowsEntryMayStand(found.dwFileAttributes, found.dwReserved0, found.cFileName, AnsiLeadByte);
  entry.name.assign(found.cFileName);
  MaskControlBytes(entry.name);
  return true;
}

}  // namespace

// FindFirstFileA matches a pattern against the 8.3 short names too: "*.mid"
// would take up "notes.middle" by its short name NOTES~1.MID, a file that is
// no .mid file. Only entries whose long name ends with the suffix count.
bool ListFirst(DirListing& listing, const char* suffix, ListedEntry& entry) {
  char pattern[16] = "*";
  std::strncat(pattern, suffix, sizeof pattern - 2);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  listing.native = reinterpret_cast<NativeHandle>(find);
  listing.suffix = suffix;
  if (TakeEntry(found, suffix, entry)) return true;
  if (ListNext(listing, entry)) return true;
  ListClose(listing);
  return false;
}

bool ListNext(DirListing& listing, ListedEntry& entry) {
  WIN32_FIND_DATAA found;
  // The end of the listing (ERROR_NO_MORE_FILES) and a failed step both end
  // the pass alike.
  while (FindNextFileA(Native(listing.native), &found)) {
    if (TakeEntry(found, listing.suffix, entry)) return true;
  }
  return false;
}

void ListClose(DirListing& listing) {
  FindClose(Native(listing.native));
  listing.native = kNoHandle;
}

bool FileExists(const std::string& name) { return EntryKindOf(name) == EntryKind::kFile; }

bool NativeRenameNoReplace(const std::string& from, const std::string& to) {
  // A colon makes MoveFileA read the name as a drive-relative path ("C: - x.mid"
  // would move the file to another drive's current folder) or as a stream of
  // another file, and a slash or backslash as a path. Whatever reaches a
  // rename must stay a name in this folder.
  if (!IsPlainName(to)) return false;
  return MoveFileA(from.c_str(), to.c_str()) != 0;  // fails when `to` exists
}

IoResult NativeHeadOpen(OpenedFile& file, const std::string& name) {
  SetLastError(ERROR_SUCCESS);
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure(kAccessDenied);
  file.handle = FromNative(handle);
  return 0;
}

IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  while (count < size) {
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(Native(file.handle), buffer + count, static_cast<DWORD>(size - count), &got, nullptr)) {
      return LastFailure(kInvalidHandle);
    }
    if (got == 0) break;
    count += static_cast<int>(got);
  }
  return 0;
}

void HeadClose(OpenedFile& file) {
  CloseHandle(Native(file.handle));
  file.handle = kNoHandle;
}

// ---- The undo's services ----

namespace {

// The entry a name finds, by FindFirstFileA: its attributes, its reparse
// tag and its real (long) name. A name holding '?' or '*' would be taken
// as a pattern: no entry has such a name, so it finds none.
bool FindEntry(const std::string& name, WIN32_FIND_DATAA& entry) {
  if (name.find_first_of("?*") != std::string::npos) return false;
  HANDLE find = FindFirstFileA(name.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

}  // namespace

bool IsPlainName(std::string_view name) { return IsPlainName(name, kWindowsPathCharacters, AnsiLeadByte); }

EntryKind EntryKindOf(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory : EntryKind::kFile;
}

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

NameLookups StartNameLookups() {
  NameLookups lookups;
  bool single_byte = true;  // no byte of the ANSI code page leads a two-byte character
  for (int b = 0x80; b < 256; ++b) {
    if (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b))) single_byte = false;
  }
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    char upper = c;
    if (single_byte) {
      if (b == 0 || LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, &c, 1, &upper, 1) != 1) upper = c;
    } else if (b >= 'a' && b <= 'z') {
      upper = static_cast<char>(b - 'a' + 'A');
    }
    lookups.fold.table[b] = static_cast<unsigned char>(upper);
  }
  return lookups;
}

NameStand NameLookups::StandAt(const std::string& name) const {
  WIN32_FIND_DATAA entry;
  if (!FindEntry(name, entry)) return {};
  EntryKind kind = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kDirectory : EntryKind::kFile;
  // cFileName, never cAlternateFileName: "ABBA~1.MID" finds its file by
  // the short name, and is not its name.
  return {kind, name == entry.cFileName};
}
