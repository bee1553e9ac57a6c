// melotrim-menu: the launcher behind the folder menu's entries (Windows
// only). Explorer starts it as
//   "INSTALL\melotrim-menu.exe" PROGRAM "FOLDER"
// with the working directory of its own choice (a folder's parent for an
// entry on a folder); it checks that FOLDER is a folder and starts
// INSTALL\PROGRAM.exe with FOLDER as the current directory, in the same
// console, and ends with its exit status. The program is found by the
// launcher's own path only, never through PATH or a working directory, so
// that a melotrim.exe lying in the chosen folder never runs; no command
// interpreter stands between them, so that no character of a name (& % ^ !)
// means anything. A path it cannot use gets one line in Russian, and the
// launcher waits for Enter, since the window closes with it.
#include <windows.h>

#include <string>
#include <string_view>

#include "launcher/launcher_texts.h"
#include "launcher/menu_command.h"
#include "platform/beside_win32.h"

namespace {

// The launcher's own refusal: nothing was started.
constexpr int kRefused = 2;

// ---- The console ----

// A fixed text, code page 866. A console gets it as UTF-16, so that it
// reads right whatever the console's code page; a pipe or a file gets the
// bytes, as the programs write theirs.
void Say(std::string_view text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode, written;
  if (GetConsoleMode(output, &mode)) {
    std::wstring wide;
    for (char c : text) {
      unsigned char byte = static_cast<unsigned char>(c);
      wide += byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(kCp866Upper[byte - 0x80]);
    }
    WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

// A path, as it is: a console shows every character; a pipe or a file gets
// code page 866, with "?" for a character the code page has not.
void SayPath(std::wstring_view path) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode, written;
  if (path.empty()) return;
  if (GetConsoleMode(output, &mode)) {
    WriteConsoleW(output, path.data(), static_cast<DWORD>(path.size()), &written, nullptr);
    return;
  }
  int size = WideCharToMultiByte(866, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, "?", nullptr);
  if (size <= 0) return;
  std::string bytes(static_cast<std::size_t>(size), '?');
  WideCharToMultiByte(866, 0, path.data(), static_cast<int>(path.size()), bytes.data(), size, "?", nullptr);
  WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

constexpr std::string_view kLineEnd = "\r\n";

// After a message: the line that asks for Enter, and the wait for it (or
// for the end of the input).
int Refuse() {
  Say(kLineEnd);
  Say(launcher_texts::kPressEnter);
  Say(kLineEnd);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  DWORD got = 0;
  while (ReadFile(input, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
  }
  return kRefused;
}

int RefuseWith(std::string_view text, std::wstring_view path) {
  Say(text);
  SayPath(path);
  return Refuse();
}

// ---- The program and the folder ----

enum class FolderCheck { kFolder, kMissing, kFile };

FolderCheck CheckFolder(const std::wstring& extended) {
  DWORD attributes = GetFileAttributesW(extended.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderCheck::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderCheck::kFolder : FolderCheck::kFile;
}

// The path to start the program in: the folder's own path where it fits a
// current directory, else its short (8.3) form where that fits; empty when
// neither does (a volume without short names).
std::wstring CurrentDirectoryFor(std::wstring_view folder, const std::wstring& extended) {
  if (FitsAsCurrentDirectory(folder)) return std::wstring(folder);
  std::wstring short_path(32768, L'\0');
  DWORD size = GetShortPathNameW(extended.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  if (size == 0 || size >= short_path.size()) return {};
  short_path.resize(size);
  short_path = PlainPath(short_path);
  return FitsAsCurrentDirectory(short_path) ? short_path : std::wstring();
}

// The launcher stays while the program runs, to hand on its exit status: a
// Ctrl+C or Ctrl+Break at the console, which reaches both, is the
// program's to answer. (A handler routine, unlike ignoring the signal, is
// not inherited by the program.)
BOOL WINAPI KeepWaiting(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

int Start(std::wstring_view program, const std::wstring& directory) {
  std::wstring path = OwnFolder() + L"\\" + std::wstring(program) + L".exe";
  // The program reads no argument: its command line is its quoted path.
  std::wstring command_line = L"\"" + path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  SetConsoleCtrlHandler(KeepWaiting, TRUE);
  // The application's name is the full path: CreateProcessW then searches
  // nowhere, neither the working directory nor PATH.
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(),
                      &startup, &process)) {
    DWORD error = GetLastError();
    SetConsoleCtrlHandler(KeepWaiting, FALSE);
    Say(launcher_texts::kStartFailed);
    SayPath(path);
    Say(launcher_texts::kStartFailedCode);
    Say(std::to_string(error));
    Say(launcher_texts::kStartFailedEnd);
    return Refuse();
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(process.hProcess, &status)) status = 1;
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

int Run() {
  MenuCommand command = ReadMenuCommand(GetCommandLineW());
  switch (command.kind) {
    case MenuCommandKind::kNoArguments:
      Say(launcher_texts::kNoArguments);
      return Refuse();
    case MenuCommandKind::kUnknownProgram:
      return RefuseWith(launcher_texts::kUnknownProgram, command.program);
    case MenuCommandKind::kNoFolder:
      Say(launcher_texts::kNoFolder);
      return Refuse();
    case MenuCommandKind::kRun:
      break;
  }
  if (!IsFullPath(command.folder)) return RefuseWith(launcher_texts::kNotFullPath, command.folder);
  std::wstring extended = ExtendedLengthPath(command.folder);
  switch (CheckFolder(extended)) {
    case FolderCheck::kMissing:
      return RefuseWith(launcher_texts::kNoSuchFolder, command.folder);
    case FolderCheck::kFile:
      return RefuseWith(launcher_texts::kNotAFolder, command.folder);
    case FolderCheck::kFolder:
      break;
  }
  std::wstring directory = CurrentDirectoryFor(command.folder, extended);
  if (directory.empty()) return RefuseWith(launcher_texts::kPathTooLong, command.folder);
  return Start(command.program, directory);
}

}  // namespace

int main() { return Run(); }
