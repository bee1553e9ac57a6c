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

}  // namespace

void NativeStandardHandles(NativeHandle& output, bool& output_device, NativeHandle& input) {
  // A closed output pipe must be a failed write (101), as on Windows, not a
  // signal that kills the process before it can report.
  signal(SIGPIPE, SIG_IGN);
  bool input_closed = FillIfClosed(0);
  bool output_closed = FillIfClosed(1);
  FillIfClosed(2);

  output = output_closed ? kNoHandle : 1;
  struct stat st;
  output_device = !output_closed && fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
  input = input_closed ? kNoHandle : 0;
}

std::uint32_t CodeOffset(const void* address) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(&__executable_start));
}

int NativeWrite(NativeHandle handle, const unsigned char* bytes, int size) {
  int done = 0;
  while (done < size) {
    ssize_t n = write(static_cast<int>(handle), bytes + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;  // nothing written: a signal came first
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(handle, POLLOUT)) continue;
    if (n <= 0) break;  // an error, or a device that takes nothing: the write is short
    done += static_cast<int>(n);
  }
  return done;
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

