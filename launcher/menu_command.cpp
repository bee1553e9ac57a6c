// The menu's command line and the rules over a folder's path: portable
// text handling only (see menu_command.h).
#include "launcher/menu_command.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view SkipBlanks(std::wstring_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return text.substr(at);
}

// The launcher's own name as Windows quotes it (or not): up to the closing
// quote, or to the first blank.
std::wstring_view AfterOwnName(std::wstring_view line) {
  std::size_t end;
  if (!line.empty() && line[0] == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring_view::npos ? line.size() : end + 1;
  } else {
    end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
  }
  return line.substr(end);
}

bool IsMenuProgram(std::wstring_view name) {
  for (std::wstring_view program : kMenuPrograms) {
    if (name == program) return true;
  }
  return false;
}

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

MenuCommand ReadMenuCommand(std::wstring_view line) {
  std::wstring_view rest = SkipBlanks(AfterOwnName(line));
  if (rest.empty()) return {MenuCommandKind::kNoArguments, {}, {}};
  std::size_t name_end = 0;
  while (name_end < rest.size() && !IsBlank(rest[name_end])) ++name_end;
  std::wstring_view program = rest.substr(0, name_end);
  if (!IsMenuProgram(program)) return {MenuCommandKind::kUnknownProgram, program, {}};

  std::wstring_view folder = SkipBlanks(rest.substr(name_end));
  while (!folder.empty() && IsBlank(folder.back())) folder.remove_suffix(1);
  if (!folder.empty() && folder[0] == L'"') {
    // Between the first quote and the last: a name holds no quote, so
    // nothing inside ends it early, and a closing backslash stays.
    std::size_t last = folder.rfind(L'"');
    folder = last == 0 ? folder.substr(1) : folder.substr(1, last - 1);
  }
  if (folder.empty()) return {MenuCommandKind::kNoFolder, program, {}};
  return {MenuCommandKind::kRun, program, folder};
}

bool IsFullPath(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
    wchar_t drive = path[0];
    return (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
  }
  // A share: two backslashes, then a server's name.
  return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

bool FitsAsCurrentDirectory(std::wstring_view path) {
  constexpr std::size_t kMaxPath = 260;  // MAX_PATH, with the terminating zero
  std::size_t with_backslash = path.size() + (!path.empty() && path.back() == L'\\' ? 0 : 1);
  return with_backslash + 1 <= kMaxPath;
}

std::wstring ExtendedLengthPath(std::wstring_view path) {
  if (path.substr(0, kExtendedPrefix.size()) == kExtendedPrefix) return std::wstring(path);
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    return std::wstring(kExtendedUncPrefix) + std::wstring(path.substr(2));
  }
  return std::wstring(kExtendedPrefix) + std::wstring(path);
}

std::wstring PlainPath(std::wstring_view path) {
  if (path.substr(0, kExtendedUncPrefix.size()) == kExtendedUncPrefix) {
    return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  }
  if (path.substr(0, kExtendedPrefix.size()) == kExtendedPrefix) {
    return std::wstring(path.substr(kExtendedPrefix.size()));
  }
  return std::wstring(path);
}
