// Win32 body of the console services (standard output, standard input, the
// image's offset): kernel32 calls that every Windows since XP has, and
// nothing of the C runtime's console layer, so that no code page is set or
// converted and no text mode touches a byte. It holds the system calls and
// the translation of Windows errors into failure codes; the rules above
// them are portable (channel.cpp). The folder's services are in
// folder_win32.cpp.
#include <windows.h>

#include "platform/native.h"
#include "platform/services.h"
#include "platform/win32_body.h"
#include "vocabulary/failure_codes.h"

using win32_body::FromNative;
using win32_body::LastFailure;
using win32_body::Native;

extern "C" IMAGE_DOS_HEADER __ImageBase;  // first byte of the program's image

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

