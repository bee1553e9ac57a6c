// POSIX body of the console services (standard output, standard input, the
// image's offset), for Linux with glibc, linked by GNU ld or lld (it uses
// __executable_start, the linkers' symbol for the image's first byte). It
// holds the system calls and the translation of errno into failure codes;
// the rules above them are portable (channel.cpp). The folder's services
// are in folder_posix.cpp.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native.h"
#include "platform/posix_body.h"
#include "platform/services.h"
#include "vocabulary/codepage.h"
#include "vocabulary/failure_codes.h"

using posix_body::FailureCode;

extern "C" char __executable_start;  // first byte of the program's image (GNU ld, lld)

namespace {

// Occupies a closed standard descriptor so that no file opened later takes
// its number (a log on descriptor 1 would receive the console's bytes).
// Returns true when the descriptor was closed.
bool FillIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  int filler = open("/dev/null", O_RDWR);
  if (filler != fd && filler >= 0) close(filler);
  return true;
}

// A standard handle that the parent left non-blocking (some terminals and
// tools do) answers EAGAIN when its pipe is full or empty: that is no
// failure, so wait until it is ready. Returns false when the wait itself
// fails; then the caller takes the error as it came.
bool WaitUntilReady(NativeHandle handle, short events) {
  pollfd ready = {static_cast<int>(handle), events, 0};
  int rc;
  do rc = poll(&ready, 1, -1);
  while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// Whether standard output is a terminal, found once at the start. A
// terminal on Debian speaks UTF-8, and the console's text is code page 866
// (the Windows console's bytes): on a terminal each byte goes out as its
// character's UTF-8 form, at this lowest layer, so that the channel's
// 256-byte blocks and every rule above stay as they are. To a pipe or a
// file the bytes go out as they are. Process-wide, as standard output is;
// no locale and no environment variable is read for it.
bool output_is_terminal = false;

// Hands `size` bytes to the system as they are. Returns the number written.
int WriteRaw(int fd, const unsigned char* bytes, int size) {
  int done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;  // nothing written: a signal came first
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(fd, POLLOUT)) continue;
    if (n <= 0) break;  // an error, or a device that takes nothing: the write is short
    done += static_cast<int>(n);
  }
  return done;
}

// Writes code page 866 bytes to the terminal as UTF-8, a channel's block at
// a time. Returns how many of the code page bytes went out whole: a short
// write is counted in the channel's own bytes.
int WriteAsUtf8(int fd, const unsigned char* bytes, int size) {
  constexpr int kPiece = kChannelBufferSize;
  unsigned char utf8[kPiece * 3];
  int ends[kPiece];  // after each code page byte, the UTF-8 bytes made so far
  int done = 0;
  while (done < size) {
    int take = size - done < kPiece ? size - done : kPiece;
    int made = 0;
    for (int i = 0; i < take; ++i) {
      made += Cp866ToUtf8(bytes[done + i], utf8 + made);
      ends[i] = made;
    }
    int written = WriteRaw(fd, utf8, made);
    if (written < made) {
      int whole = 0;
      while (whole < take && ends[whole] <= written) ++whole;
      return done + whole;
    }
    done += take;
  }
  return done;
}

}  // namespace

void NativeStandardHandles(NativeHandle& output, bool& output_device, NativeHandle& input) {
  // A closed output pipe must be a failed write (kDiskFull, 101), as on Windows, not a
  // signal that kills the process before it can report.
  signal(SIGPIPE, SIG_IGN);
  bool input_closed = FillIfClosed(0);
  bool output_closed = FillIfClosed(1);
  FillIfClosed(2);

  output = output_closed ? kNoHandle : 1;
  struct stat st;
  output_device = !output_closed && fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
  output_is_terminal = output_device && isatty(1) == 1;
  input = input_closed ? kNoHandle : 0;
}

std::uint32_t CodeOffset(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(&__executable_start));
}

int NativeWrite(NativeHandle handle, const unsigned char* bytes, int size) {
  int fd = static_cast<int>(handle);
  return fd == 1 && output_is_terminal ? WriteAsUtf8(fd, bytes, size) : WriteRaw(fd, bytes, size);
}

IoResult NativeRead(NativeHandle handle, unsigned char* bytes, int size, int& count) {
  count = 0;
  for (;;) {
    ssize_t n = read(static_cast<int>(handle), bytes, static_cast<std::size_t>(size));
    if (n >= 0) {
      count = static_cast<int>(n);
      return 0;
    }
    int error = errno;
    if (error == EINTR) continue;  // nothing read: a signal came first (Ctrl+C ends the process by itself)
    if ((error == EAGAIN || error == EWOULDBLOCK) && WaitUntilReady(handle, POLLIN)) continue;
    if (error == EPIPE) return 0;  // a broken pipe reads as the end of input
    return FailureCode(error);
  }
}

