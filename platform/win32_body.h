// What the two halves of the Win32 body share, and the read-only look of
// melotrim-preview with them: the translation of Windows errors into
// failure codes and the handles' conversions. Only the Win32 body's files
// (console_win32.cpp, folder_win32.cpp, look_win32.cpp) include it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/services.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_fold.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/read_loops.h"

namespace win32_body {

// Windows error to failure code: device errors 19..31 become 150..162; a
// sharing violation, a directory that is not empty and a name that exists
// already all read as access denied; every other code passes unchanged.
inline IoResult FailureCode(DWORD error) {
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) return static_cast<int>(error) + kDeviceErrorShift;
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_DIR_NOT_EMPTY || error == ERROR_ALREADY_EXISTS) {
    return kAccessDenied;
  }
  return static_cast<int>(error);
}

// The failure code of a call that just failed. Wine does not always set an
// error code for a failing call: then `fallback` stands for it.
inline IoResult LastFailure(IoResult fallback) {
  DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? fallback : FailureCode(error);
}

inline HANDLE Native(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The entry a name finds, by FindFirstFileA: its attributes, its reparse
// tag and its real (long) name. A name holding '?' or '*' would be taken
// as a pattern: no entry has such a name, so it finds none; nor does a
// name that Windows may take for a device ("con.mid"), which is never
// looked up as a file.
inline bool FindEntry(const std::string& name, WIN32_FIND_DATAA& entry) {
  if (name.find_first_of("?*") != std::string::npos || IsWindowsDeviceName(name)) return false;
  HANDLE find = FindFirstFileA(name.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Reads on into `buffer` after the `count` bytes already there until
// `size` are or the file ends (ReadUntilFull). Returns 0, or the failure of
// the read (`count` has what came before it).
inline IoResult ReadFull(HANDLE file, unsigned char* buffer, int size, int& count) {
  auto read_once = [file](unsigned char* into, int want, int& got) -> IoResult {
    DWORD read = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(file, into, static_cast<DWORD>(want), &read, nullptr)) return LastFailure(kInvalidHandle);
    got = static_cast<int>(read);
    return 0;
  };
  return ReadUntilFull<IoResult>(read_once, buffer, size, count);
}

inline bool AnsiLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_ACP, byte) != 0; }

inline NativeHandle FromNative(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoHandle;
  return reinterpret_cast<NativeHandle>(handle);
}

// How Windows compares names: the letters of the ANSI code page map to
// upper case, whose difference the file system ignores (in a double-byte
// code page, the ASCII letters only).
inline NameFold AnsiUpperFold() {
  NameFold fold = NameFold::Identity();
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
    fold.table[b] = static_cast<unsigned char>(upper);
  }
  return fold;
}

// The working folder's path in UTF-16 units, the unit of Windows's path
// limit, as the ANSI calls resolve a name in it, without a closing
// backslash (a drive's root "C:\" counts as "C:"). MAX_PATH when Windows
// gives no path that short: no name fits then.
inline int CurrentFolderUnits() {
  char path[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  if (length == 0 || length > MAX_PATH) return MAX_PATH;
  if (path[length - 1] == '\\') --length;
  int units = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, path, static_cast<int>(length), nullptr, 0);
  return units > 0 ? units : static_cast<int>(length);
}

// The limits a new name keeps in the working folder: the folder's path and
// the separator before the name.
inline NameLimits CurrentFolderNameLimits() { return WindowsNameLimits(CurrentFolderUnits() + 1); }

}  // namespace win32_body
