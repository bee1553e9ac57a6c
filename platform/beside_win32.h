// What a Windows program needs to start a program that lies beside it
// (melotrim-menu, melotrim-all, melotrim-all-undo): the folder of its own
// file, and its standard handles as ones a child inherits. Header-only, so
// that the launcher, which links no platform library, takes it too.
#pragma once

#include <windows.h>

#include <string>

// The folder this program's file lies in, without a closing backslash;
// empty when the system does not tell it.
inline std::wstring OwnFolder() {
  std::wstring path(32768, L'\0');
  DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(size < path.size() ? size : 0);
  std::size_t slash = path.rfind(L'\\');
  path.resize(slash == std::wstring::npos ? 0 : slash);
  return path;
}

// This program's standard handle `which` as one a child inherits (the same
// console, pipe or file): an inheritable duplicate, or the handle itself
// where there is none or it cannot be copied. A duplicate is the caller's
// to close once the child has started.
inline HANDLE Inheritable(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return handle;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return handle;
  }
  return copy;
}
