// What the folder menu's command line asks of the launcher, and the rules
// over a folder's path that decide whether a program can start there: pure
// functions over the text, no system header, so that the unit tests run
// them on every platform.
//
// The installer writes each menu entry's command as
//   "INSTALL\melotrim-menu.exe" PROGRAM "%V"
// and Explorer puts the folder's path in place of %V: a path that may end
// in a backslash ("C:\" for a drive), which the usual argument rules would
// read as an escaped quote, and that holds no quote itself (Windows allows
// none in a name). So the folder is everything between the first quote and
// the last one after the program's name, taken as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class MenuCommandKind {
  kRun,             // a program of the family and a folder: run it there
  kNoArguments,     // nothing after the launcher's own name (started by hand)
  kUnknownProgram,  // the program's name is none of the family's
  kNoFolder,        // a program's name, and no folder after it
};

struct MenuCommand {
  MenuCommandKind kind;
  std::wstring_view program;  // the program's name as given (kRun, kUnknownProgram)
  std::wstring_view folder;   // the folder's path as given (kRun)
};

// Reads a whole command line (GetCommandLineW's text). The views point into
// `line`.
MenuCommand ReadMenuCommand(std::wstring_view line);

// The programs the menu may start, each installed beside the launcher as
// NAME.exe.
inline constexpr std::wstring_view kMenuPrograms[] = {L"melotrim-preview", L"melotrim", L"melotrim-finish",
                                                      L"melotrim-undo", L"melotrim-all", L"melotrim-all-undo"};

// Whether `path` names a place from a drive's or a share's root:
// "X:\..." or "\\server\share\..." (also "\\?\..."). A relative path would be
// found from the launcher's own working directory, which is not the folder.
bool IsFullPath(std::wstring_view path);

// Whether a program can be started with `path` as its current directory:
// Windows takes a current directory of at most MAX_PATH (260) units with
// its closing backslash and the terminating zero, so at most 258 units
// before a backslash the system adds (259 for a path that ends in one,
// such as a drive's root "C:\").
bool FitsAsCurrentDirectory(std::wstring_view path);

// The path in the form that the wide file calls take at any length:
// "\\?\C:\..." or "\\?\UNC\server\share\..."; a path already in that form
// is returned as it is. Call only with a full path (IsFullPath).
std::wstring ExtendedLengthPath(std::wstring_view path);

// The path without the "\\?\" (or "\\?\UNC\") that ExtendedLengthPath put
// before it: the form a current directory takes.
std::wstring PlainPath(std::wstring_view path);
