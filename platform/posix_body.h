// What the two halves of the POSIX body share, and the read-only look of
// melotrim-preview with them: the translation of errno into failure codes
// and the looks at an entry before it is opened. Only the POSIX body's files
// (console_posix.cpp, folder_posix.cpp, look_posix.cpp) include it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fault.h"
#include "platform/services.h"
#include "rules/disk_names_posix.h"
#include "rules/rename_record.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/read_loops.h"

namespace posix_body {

// errno to failure code, with the meaning that the Windows program gives the
// same condition. Only for opens and reads: writes fail with kDiskFull (101) whatever the
// reason.
inline IoResult FailureCode(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kInvalidFilename;  // Windows: path not found, invalid name
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EWOULDBLOCK:  // a lock held by another opener: a sharing violation
    case ETXTBSY:
    case EBUSY:
    case EEXIST:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kNotEnoughMemory;
    case EINVAL:
      return kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
      return kNoSpaceOnOpen;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDeviceNotReady;
    default:
      return kDeviceFailure;  // EIO among them
  }
}

// Takes the exclusive lock that every opener of ours takes. Returns 0, or
// the errno of a refused lock (EWOULDBLOCK: another opener holds it). A
// filesystem without locks (ENOLCK) lets the program go on unlocked.
inline int LockExclusively(int fd) {
  int rc;
  // EINTR: a signal came in during the call (a terminal resize, a stopped
  // and continued process). Nothing was locked and the call is only to be
  // made again: the program ends on no signal it catches, so the retry
  // never loops for long. The same holds for every EINTR retry below.
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc != 0 && errno != ENOLCK ? errno : 0;
}

// The verdicts over what a look at an entry found, for the folder part and
// the preview's look alike (as WindowsLogCheck is on Windows).
//
// Whether an existing log may be written: 0 for a regular file with no
// other name, else kAccessDenied (writes through a link, a FIFO, a device or
// a second hard link would reach something else than this log).
inline IoResult PosixLogCheck(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink <= 1 ? 0 : kAccessDenied;
}
// Whether a file is read-only: no write permission bit. Its exclusive open
// is refused, even to root, as the read-only attribute binds administrators
// on Windows.
inline bool ReadOnlyMode(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Gives the open file exclusively to us, as share mode 0 does on Windows:
// refuses a read-only file (no write permission bit) and a file that another
// opener holds locked. Returns 0 or a failure code, with the file's status in
// `st` (asked of fd, unless `status_known`: `st` is then the status of this
// very file, from its look); closes fd on failure.
inline IoResult HoldExclusively(int fd, struct stat& st, bool status_known = false) {
  IoResult code = 0;
  if (!status_known && fstat(fd, &st) != 0) {
    code = FailureCode(errno);
  } else if (ReadOnlyMode(st)) {
    code = kAccessDenied;
  } else if (int error = LockExclusively(fd)) {
    code = FailureCode(error);
  }
  if (code != 0) close(fd);
  return code;
}

// What stands at a name, asked without opening it: an O_PATH descriptor
// opens no device and no FIFO and, with O_NOFOLLOW, refers to a link itself
// rather than to what it points to. Returns the descriptor with the entry's
// status in `st`, or -1 with errno.
inline int LookAt(const char* disk, struct stat& st) {
  int look = open(disk, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (look < 0) return -1;
  if (fstat(look, &st) != 0) {
    int error = errno;
    close(look);
    errno = error;
    return -1;
  }
  return look;
}

// Opens, with `flags`, the entry that `look` (from LookAt, a regular file)
// refers to: through /proc/self/fd, so that the entry opened is the one
// checked, whatever took its name since. Without /proc (not mounted in a
// container or a chroot), the name is opened as before the O_PATH check
// came: O_NOFOLLOW and O_NONBLOCK keep a link or a FIFO that took the name
// since from being followed or waited for, and the caller's check after the
// open refuses it. Returns the descriptor or -1 with errno; `look` stays
// open. `through_look`, when given, tells whether the entry opened is the
// looked-at one by construction (through /proc), so that the status the
// look took is the opened file's and need not be asked again.
inline int OpenLooked(int look, const char* disk, int flags, bool* through_look = nullptr) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", look);
  int fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (through_look != nullptr) *through_look = fd >= 0;
  if (fd >= 0 || errno != ENOENT) return fd;
  if (access("/proc/self/fd", F_OK) == 0) return -1;  // /proc is there: the ENOENT was the file's
  fd = open(disk, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat looked, opened;
  if (fd >= 0 && (fstat(look, &looked) != 0 || fstat(fd, &opened) != 0 || looked.st_dev != opened.st_dev ||
                  looked.st_ino != opened.st_ino)) {
    close(fd);
    errno = EACCES;  // another entry took the name since it was looked at
    return -1;
  }
  return fd;
}

// Why a looked-at entry (LookAt) that is no regular file is not opened, as
// an open of it would fail: a link ELOOP, a folder EISDIR, a socket ENXIO,
// anything else (a FIFO, a device) EACCES; 0 for a regular file.
inline int NotRegularErrno(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISSOCK(st.st_mode)) return ENXIO;
  return S_ISREG(st.st_mode) ? 0 : EACCES;
}

// Opens a looked-at regular file for reading with its access time kept
// where the system allows it: a file of another owner refuses O_NOATIME
// (EPERM) and is opened without. As OpenLooked.
inline int OpenLookedKeepingAccessTime(int look, const char* disk) {
  int fd = OpenLooked(look, disk, O_RDONLY | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = OpenLooked(look, disk, O_RDONLY);
  return fd;
}

// Reads on into `buffer` after the `count` bytes already there until
// `size` are or the file ends: some file systems deliver less than asked
// before the end. A file known to be `known_size` bytes (-1: not known)
// ends without the extra read that would find its end. Returns 0, or the
// errno of a failed read (`count` has what came before it).
inline int ReadFull(int fd, unsigned char* buffer, int size, int& count, std::int64_t known_size = -1) {
  if (known_size >= 0 && known_size < size) size = count > known_size ? count : static_cast<int>(known_size);
  auto read_once = [fd](unsigned char* into, int want, int& got) -> int {
    for (;;) {
      ssize_t n = read(fd, into, static_cast<std::size_t>(want));
      if (n < 0 && errno == EINTR) continue;  // nothing read: a signal came first
      if (n < 0) return errno;
      got = static_cast<int>(n);
      return 0;
    }
  };
  return ReadUntilFull<int>(read_once, buffer, size, count);
}

// What an entry is to the programs, from its status: a link, a FIFO, a
// socket or a device is a special entry.
inline EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  return S_ISDIR(mode) ? EntryKind::kDirectory : EntryKind::kSpecial;
}

// What a listed entry is. The listing tells most file systems' entry types
// for free; the others are asked, without following a link (kNone when
// that fails).
inline EntryKind ListedKind(DIR* dir, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG: return EntryKind::kFile;
    case DT_DIR: return EntryKind::kDirectory;
    case DT_UNKNOWN: break;
    default: return EntryKind::kSpecial;
  }
  struct stat st;
  if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kNone;
  return KindOfMode(st.st_mode);
}

// A regular file or a folder of its own; not a link, a FIFO, a socket or a
// device.
inline bool PlainKind(EntryKind kind) { return kind == EntryKind::kFile || kind == EntryKind::kDirectory; }
inline bool PlainEntry(DIR* dir, const dirent* entry) { return PlainKind(ListedKind(dir, entry)); }

// The longest name, in bytes of its disk name, that the working directory
// takes, asked of the system once. 255 where the system gives no limit.
// Kept for the process, as known_ways is (folder_posix.cpp): every program
// of the family works in the one folder it was started in, never changes
// it, and a folder's file system keeps its limit, so one answer is right
// for the whole process; a function-scope static, made at the first ask.
inline std::size_t FolderNameMax() {
  if (long forced = FAULT_NAME_MAX(); forced > 0) return static_cast<std::size_t>(forced);
  static const std::size_t limit = [] {
    long max = -1;
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      max = fpathconf(dir, _PC_NAME_MAX);
      close(dir);
    }
    return max > 0 ? static_cast<std::size_t>(max) : std::size_t{255};
  }();
  return limit;
}

// The name with its small ASCII letters in capitals; empty when it has none
// (such a name cannot show whether the folder tells case apart).
inline std::string AsciiCapitals(std::string_view name) {
  std::string capitals(name);
  bool small = false;
  for (char& c : capitals) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
      small = true;
    }
  }
  return small ? capitals : std::string();
}

// The one test of whether the folder finds names without regard to letter
// case, for the undo's lookups and the preview's look alike: an entry the
// folder holds, asked for under its name in capitals (`capitals`, from
// AsciiCapitals), is found while the listing holds no entry so spelled
// (`listed(capitals)`, asked only then: a listing costs a pass over the
// folder). The inode numbers cannot tell: exfat-fuse gives each spelling
// its own.
template <typename Listed>
bool FolderIgnoresCase(const std::string& capitals, const Listed& listed) {
  char disk[kDiskNameSize];
  struct stat st;
  if (capitals.empty() || DiskName(capitals, disk) == nullptr || lstat(disk, &st) != 0) return false;
  return !listed(capitals);
}

// What a start finds of a stand-in rename step that a kill interrupted
// (interrupted_step_posix.cpp): the record read and the step's new name
// looked at, nothing changed.
struct InterruptedStep {
  bool record = false;  // a record of ours is there, whole or cut: it goes
  bool whole = false;   // it names a step: `step`, and `settle` for what is done with it
  RenameRecord step;
  Settle settle = Settle::kDropRecord;
};
// `keep_access_time`: the record is read with O_NOATIME where the system
// allows it (melotrim-preview's look).
InterruptedStep FindInterruptedStep(bool keep_access_time);

}  // namespace posix_body
