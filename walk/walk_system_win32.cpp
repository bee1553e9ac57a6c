// The walks' own calls on Windows (walk_system.h): the tree listed with the
// W calls, so that every name is seen as it is; a folder's name shown, and
// given to the programs, in the ANSI code page, as their A calls see it.
// A reparse point (a symbolic link, a junction, a mounted volume's folder)
// is never entered.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/beside_win32.h"
#include "platform/win32_body.h"
#include "rules/windows_entry_rules.h"
#include "vocabulary/names.h"
#include "walk/tree_order.h"
#include "walk/walk_system.h"

namespace {

// The longest path a program's working directory may have: MAX_PATH with
// the closing backslash and the terminating zero (SetCurrentDirectory; a
// longer one makes CreateProcessW fail).
constexpr std::size_t kLongestFolder = MAX_PATH - 2;

const std::wstring& StartFolder() {
  static const std::wstring start = [] {
    std::wstring path(32768, L'\0');
    DWORD size = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    path.resize(size < path.size() ? size : 0);
    return path;
  }();
  return start;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// The path in its \\?\ form, which no length limit cuts.
std::wstring Extended(const std::wstring& path) {
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// The ANSI name of a listed name, as the programs' A calls see it, with
// '?' for each character the code page lacks and each control character.
// Returns false when the name is not held exactly: Windows's best fit,
// which would show the programs another name, is refused.
bool AnsiName(const wchar_t* wide, std::string& name) {
  BOOL defaulted = FALSE;
  int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, "?", &defaulted);
  if (size <= 0) return false;
  name.assign(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, name.data(), size, "?", &defaulted);
  name.resize(static_cast<std::size_t>(size) - 1);
  bool exact = !defaulted;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = '?';
      exact = false;
    }
  }
  return exact;
}

bool EndsWithWide(const wchar_t* name, const char* suffix) {
  std::size_t n = wcslen(name), s = strlen(suffix);
  if (n < s) return false;
  for (std::size_t i = 0; i < s; ++i) {
    wchar_t a = name[n - s + i];
    char b = suffix[i];
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    if (a != static_cast<wchar_t>(b)) return false;
  }
  return true;
}

void Visit(const std::wstring& path, const std::string& shown, bool all, std::vector<WalkFolder>& folders,
           std::vector<SkippedFolder>& skipped) {
  if (path.size() > kLongestFolder) {
    skipped.push_back({shown, SkipReason::kLongPath});
    return;  // every folder below is longer still
  }
  WIN32_FIND_DATAW entry;
  // Joined: a drive's root ("C:\") has its backslash already, and the
  // \\?\ form takes no doubled one.
  HANDLE find = FindFirstFileW(Extended(Join(path, L"*")).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    skipped.push_back({shown, SkipReason::kUnreadable});
    return;
  }
  WalkFolder folder;
  folder.shown = shown;
  folder.path = path;
  std::vector<FoundFolder<std::wstring>> below;
  do {
    std::wstring_view listed = entry.cFileName;
    if (listed == L"." || listed == L"..") continue;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      FoundFolder<std::wstring> b;
      b.name = entry.cFileName;
      b.exact = AnsiName(entry.cFileName, b.shown_name);
      // A symbolic link, a junction or a mounted volume (a name surrogate)
      // is not walked; a cloud folder (OneDrive's placeholders are reparse
      // points too) is the folder itself.
      b.link = IsWindowsLink(entry.dwFileAttributes, entry.dwReserved0);
      below.push_back(std::move(b));
    } else if (EndsWithWide(entry.cFileName, kMidSuffix)) {
      ++folder.mids;
    } else if (EndsWithWide(entry.cFileName, kQueueSuffix)) {
      ++folder.queued;
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  if (all || folder.mids + folder.queued > 0) folders.push_back(folder);

  WalkBelow(below, shown, '\\', skipped, [&](const FoundFolder<std::wstring>& b, const std::string& child_shown) {
    Visit(Join(path, b.name), child_shown, all, folders, skipped);
  });
}

// A folder that is one now: not a link put in its place since it was listed.
bool StillAFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(Extended(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // Which reparse point: its tag is in its own listing entry.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(Extended(path).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return !IsWindowsLink(entry.dwFileAttributes, entry.dwReserved0);
}

}  // namespace

void FindFolders(bool all, std::vector<WalkFolder>& folders, std::vector<SkippedFolder>& skipped) {
  if (StartFolder().empty()) {
    skipped.push_back({".", SkipReason::kUnreadable});
    return;
  }
  Visit(StartFolder(), ".", all, folders, skipped);
}

ChildEnd RunBeside(const char* name, const WalkFolder& folder, const std::function<void(std::string_view)>& line) {
  ChildEnd end;
  std::wstring own = OwnFolder();
  if (own.empty() || !StillAFolder(folder.path)) return end;
  std::wstring program = own + L"\\" + std::wstring(name, name + strlen(name)) + L".exe";
  // The program reads no argument: its command line is its quoted path.
  std::wstring command_line = L"\"" + program + L"\"";

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE input_read, input_write, output_read, output_write;
  if (!CreatePipe(&input_read, &input_write, &inherited, 0)) return end;
  if (!CreatePipe(&output_read, &output_write, &inherited, 0)) {
    CloseHandle(input_read);
    CloseHandle(input_write);
    return end;
  }
  // The walk's own ends stay the walk's.
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  // The application's name is the full path: nothing is searched for, so a
  // melotrim.exe lying in the folder never runs.
  BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                folder.path.c_str(), &startup, &process);
  CloseHandle(input_read);
  CloseHandle(output_write);
  if (startup.hStdError != GetStdHandle(STD_ERROR_HANDLE)) CloseHandle(startup.hStdError);
  if (!started) {
    CloseHandle(input_write);
    CloseHandle(output_read);
    return end;
  }
  end.started = true;
  CloseHandle(process.hThread);
  DWORD written = 0;
  WriteFile(input_write, "\r\n\r\n", 4, &written, nullptr);  // both Enters; the pipe holds them
  CloseHandle(input_write);

  std::string pending;
  char block[4096];
  DWORD count = 0;
  while (ReadFile(output_read, block, sizeof block, &count, nullptr) && count > 0) {
    TakeChildOutput(pending, std::string_view(block, count), line);
  }
  if (!pending.empty()) line(pending);
  CloseHandle(output_read);

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  if (!GetExitCodeProcess(process.hProcess, &status)) status = 1;
  CloseHandle(process.hProcess);
  // Windows tells no kill apart from an exit: a killed program's status is
  // the one its killer gave (TerminateProcess), never 0 or 217 by itself.
  end.exited = true;
  end.status = static_cast<int>(status);
  return end;
}

bool EnterFolder(const WalkFolder& folder) {
  return StillAFolder(folder.path) && SetCurrentDirectoryW(folder.path.c_str()) != 0;
}

void LeaveFolder() { SetCurrentDirectoryW(StartFolder().c_str()); }

IoResult WalkLogCreate(TextChannel& log, const char* name) {
  // As the logs are opened (folder_win32.cpp): the entry itself, never what
  // a link names, looked at before anything is emptied.
  SetLastError(ERROR_SUCCESS);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win32_body::LastFailure(kAccessDenied);
  BY_HANDLE_FILE_INFORMATION info;
  IoResult code = 0;
  if (!GetFileInformationByHandle(file, &info)) {
    code = win32_body::LastFailure(kAccessDenied);
  } else {
    DWORD tag = 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      WIN32_FIND_DATAA entry;
      if (win32_body::FindEntry(name, entry)) tag = entry.dwReserved0;
      else code = kAccessDenied;
    }
    if (code == 0) code = WindowsLogCheck(info.dwFileAttributes, info.nNumberOfLinks, tag);
  }
  if (code == 0 && (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file))) {
    code = win32_body::LastFailure(kAccessDenied);
  }
  if (code != 0) {
    CloseHandle(file);
    return code;
  }
  log.handle = win32_body::FromNative(file);
  log.device = false;
  log.held = 0;
  return 0;
}

IoResult WalkLogClose(TextChannel& log) {
  IoResult result = ChannelWriteOut(log);
  if (result != 0) return result;
  bool closed = CloseHandle(win32_body::Native(log.handle)) != 0;
  log.handle = kNoHandle;
  return closed ? 0 : kDiskFull;
}
