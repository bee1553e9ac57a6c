// Test helper (Windows): runs a command line as Explorer runs a menu
// entry's command once it has put the chosen folder in place of %V:
// CreateProcessW with no application name, the command line as it stands
// and a working directory, no command interpreter between. The child gets
// this helper's standard handles (so a test reads and answers it through
// pipes); the helper ends with the child's exit status.
//   run_command_line.exe FILE
// FILE holds, in UTF-8, the working directory on its first line and the
// command line on its second. Exits 120 when it cannot read FILE or start
// the command (and says why on standard error).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

HANDLE Inheritable(DWORD which) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 120;
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 120;
  }
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  std::size_t line_end = text.find('\n');
  if (line_end == std::string::npos) return 120;
  std::wstring directory = Wide(text.substr(0, line_end));
  std::string command = text.substr(line_end + 1);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  std::wstring command_line = Wide(command);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
  startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, directory.c_str(), &startup,
                      &process)) {
    std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    return 120;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 120;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
