// How the floors open a file, as every reader of the programs opens one
// (platform/posix_body.h, LookAt and OpenLooked): nothing is opened before
// it is known to be a regular file. An O_PATH | O_NOFOLLOW look at the name
// and its status, then the open of that look through /proc/self/fd (no wait
// for a FIFO; the access time kept where the system allows it, for a
// read-only open), and the look closed. An open of the name itself,
// checked after, would already have opened a FIFO or a device, which may
// have effects: the floor pays for the look as the programs do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Opens the regular file `disk` with `flags` (O_RDONLY or O_RDWR); `st`
// gets the look's status. -1 when it is no regular file or cannot be opened.
inline int OpenThroughLook(const char* disk, int flags, struct stat& st) {
  int look = open(disk, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (look < 0) return -1;
  if (fstat(look, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(look);
    return -1;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", look);
  int all = flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = (flags & O_ACCMODE) == O_RDONLY ? open(path, all | O_NOATIME) : open(path, all);
  if (fd < 0 && errno == EPERM) fd = open(path, all);
  close(look);
  return fd;
}
