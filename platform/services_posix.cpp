// POSIX body of the services, for Linux with glibc, linked by GNU ld or lld:
// it uses renameat2 (Linux 3.15, glibc 2.28) and __executable_start (the
// linkers' symbol for the image's first byte). It holds the system calls and
// the translation of errno into failure codes; the rules above them are
// portable (channel.cpp, services_common.cpp).
//
// Windows semantics that the program relies on are rebuilt here:
// - share mode 0 (no other opener) is an advisory exclusive lock, taken with
//   flock before anything is changed; another running copy of the program
//   takes the same lock and so is refused;
// - the read-only attribute binds every user on Windows, administrators too:
//   a file with no write permission bit is refused even when we run as root;
// - MoveFileA never replaces: renameat2 with RENAME_NOREPLACE, or link and
//   unlink where the filesystem has no such rename;
// - the A calls take and give names in the ANSI code page, 1251 for our
//   users, and Windows converts them to the disk's own names: here the
//   disk's names are UTF-8, and the same conversion happens at this edge
//   (DiskName, ProgramName, in disk_names_posix.cpp), so that everything
//   above holds code page 1251 names on both platforms. Unlike Windows, a disk name that code page 1251
//   cannot hold exactly gets no "best fit" stand-in: its entry is listed
//   with '?' marks and counts as not existing.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/disk_names_posix.h"
#include "platform/fault.h"
#include "platform/native.h"
#include "platform/services.h"
#include "vocabulary/codepage.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

extern "C" char __executable_start;  // first byte of the program's image (GNU ld, lld)

namespace {

// errno to failure code, with the meaning that the Windows program gives the
// same condition. Only for opens and reads: writes fail with 101 whatever the
// reason.
IoResult FailureCode(int error) {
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

// Occupies a closed standard descriptor so that no file opened later takes
// its number (a log on descriptor 1 would receive the console's bytes).
// Returns true when the descriptor was closed.
bool FillIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  int filler = open("/dev/null", O_RDWR);
  if (filler != fd && filler >= 0) close(filler);
  return true;
}

// Takes the exclusive lock that every opener of ours takes. Returns 0, or
// the errno of a refused lock (EWOULDBLOCK: another opener holds it). A
// filesystem without locks (ENOLCK) lets the program go on unlocked.
int LockExclusively(int fd) {
  int rc;
  // EINTR: a signal came in during the call (a terminal resize, a stopped
  // and continued process). Nothing was locked and the call is only to be
  // made again: the program ends on no signal it catches, so the retry
  // never loops for long. The same holds for every EINTR retry below.
  do rc = flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  return rc != 0 && errno != ENOLCK ? errno : 0;
}

// Gives the open file exclusively to us, as share mode 0 does on Windows:
// refuses a read-only file (no write permission bit) and a file that another
// opener holds locked. Returns 0 or a failure code, with the file's status in
// `st`; closes fd on failure.
IoResult HoldExclusively(int fd, struct stat& st) {
  IoResult code = 0;
  if (fstat(fd, &st) != 0) {
    code = FailureCode(errno);
  } else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    code = kAccessDenied;
  } else if (int error = LockExclusively(fd)) {
    code = FailureCode(error);
  }
  if (code != 0) close(fd);
  return code;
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

namespace {

// Opens the log for writing, held exclusively, refusing what LogCreate
// refuses; then empties it (`empty`) or goes to its end.
IoResult OpenLog(const char* log_name, NativeHandle& handle, bool empty) {
  char disk[kDiskNameSize];
  const char* name = DiskName(log_name, disk);
  if (name == nullptr) return kInvalidFilename;
  // Not O_TRUNC: the file is emptied only once it is checked and we hold it,
  // so that a log that another running copy holds keeps its content.
  // O_NOFOLLOW: a link of that name, dangling or not, is refused (ELOOP)
  // before anything it points to is opened or made. O_NONBLOCK keeps a FIFO
  // of that name from stopping the run (ENXIO without a reader).
  int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    int error = errno;
    return error == ELOOP || error == ENXIO ? kAccessDenied : FailureCode(error);
  }
  struct stat st;
  if (IoResult code = HoldExclusively(fd, st)) return code;
  // Only a regular file with no other name: writes through a FIFO, a device
  // or a second hard link would reach something else than this log.
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
    close(fd);
    return kAccessDenied;
  }
  fcntl(fd, F_SETFL, 0);  // blocking writes again; the file has no other status flag
  if (empty ? ftruncate(fd, 0) != 0 : lseek(fd, 0, SEEK_END) < 0) {
    IoResult code = FailureCode(errno);
    close(fd);
    return code;
  }
  handle = fd;
  return 0;
}

}  // namespace

IoResult NativeLogCreate(const char* log_name, NativeHandle& handle) { return OpenLog(log_name, handle, true); }

IoResult NativeLogAppend(const char* log_name, NativeHandle& handle) { return OpenLog(log_name, handle, false); }

NameLimits FolderNameLimits() { return kLinuxNameLimits; }

bool NativeClose(NativeHandle handle) {
  // A close that reports an error (a delayed write on a network filesystem)
  // means bytes that did not reach the file.
  // On Linux the descriptor is closed even when close says EINTR (a signal
  // came during a flush); that is no lost byte, and it must not be closed
  // again.
  return close(static_cast<int>(handle)) == 0 || errno == EINTR;
}

// Entries are read as the listing goes, never gathered: memory stays flat
// however large the folder. The passes rename entries while the listing runs,
// and readdir may then return a renamed entry again under its new name (ext4
// does). That is harmless only because the new names never match the
// listing's suffix: a queued name ends in "._mlt_", not ".mid", and a target
// name ends in ".mid", not "._mlt_". Entries that are not renamed come exactly
// once.
bool ListFirst(DirListing& listing, const char* suffix, ListedEntry& entry) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  listing.native = reinterpret_cast<NativeHandle>(dir);
  listing.suffix = suffix;
  if (ListNext(listing, entry)) return true;
  ListClose(listing);
  return false;
}

namespace {

// A regular file or a folder of its own; not a link, a FIFO, a socket or a
// device. The listing tells most file systems' entry types for free; the
// others are asked, without following a link.
bool PlainEntry(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_REG || entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

}  // namespace

bool ListNext(DirListing& listing, ListedEntry& entry) {
  DIR* dir = reinterpret_cast<DIR*>(listing.native);
  for (;;) {
    // The end of the listing and a failed step both end the pass alike.
    dirent* found = readdir(dir);
    if (found == nullptr) return false;
    bool exact = ProgramName(found->d_name, entry.name);
    // A '?' stands for one byte or more of the disk name, so the name fits.
    if (!EndsWithIgnoringCase(entry.name, listing.suffix)) continue;
    entry.may_stand = exact && !HoldsControlByte(entry.name) && PlainEntry(dir, found);
    MaskControlBytes(entry.name);
    return true;
  }
}

void ListClose(DirListing& listing) {
  closedir(reinterpret_cast<DIR*>(listing.native));
  listing.native = kNoHandle;
}

bool FileExists(const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return false;
  struct stat st;
  return stat(disk, &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// The file system has no rename that refuses to replace (NFS, older FUSE,
// exfat-fuse): renameat2 answers EINVAL, or ENOSYS on an old kernel.
bool NoNoReplaceRename(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The file system has no hard links (FAT and exFAT through FUSE say EPERM).
// EEXIST, the one answer that says the name is taken, is never among these.
bool NoHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

}  // namespace

bool NativeRenameNoReplace(const std::string& from_name, const std::string& to_name) {
  char from_disk[kDiskNameSize], to_disk[kDiskNameSize];
  const char* from = DiskName(from_name, from_disk);
  const char* to = DiskName(to_name, to_disk);
  if (from == nullptr || to == nullptr) return false;
  // The test build can take both of the first two ways away, as such a file
  // system does.
  bool ways_gone = FAULT_RENAME_WAYS_GONE();
  if (!ways_gone && renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  int error = ways_gone ? EINVAL : errno;
  if (!NoNoReplaceRename(error)) return false;
  // A hard link is refused when the new name exists, so nothing is ever
  // replaced.
  if (!ways_gone && link(from, to) == 0) {
    if (unlink(from) == 0) return true;
    unlink(to);  // back to the one old name
    return false;
  }
  error = ways_gone ? EPERM : errno;
  if (!NoHardLinks(error)) return false;
  // Neither way: reserve the new name with an exclusive create, which fails
  // when it exists, then rename onto the reservation. The reservation is
  // closed first: an open file renamed over on FUSE leaves a .fuse_hidden
  // file behind. Another copy of melotrim cannot take the name in between
  // (it holds the log's lock); another local program could.
  int reservation = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (reservation < 0) return false;
  close(reservation);
  if (rename(from, to) == 0) return true;
  unlink(to);
  return false;
}

IoResult NativeHeadOpen(OpenedFile& file, const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return kInvalidFilename;
  // The listing gave a regular file of this name; O_NOFOLLOW and the check
  // after the open keep to that if a link or a FIFO took its place since.
  // O_NONBLOCK: the open of a FIFO does not wait for a writer.
  int fd = open(disk, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FailureCode(errno);
  struct stat st;
  if (IoResult code = HoldExclusively(fd, st)) return code;
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  file.handle = fd;
  file.size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  // Some filesystems deliver less than asked before the end of the file:
  // read on until the buffer is full or the file ends. A file known to be
  // shorter ends without the extra read that would find its end.
  while (count < size && (file.size < 0 || count < file.size)) {
    ssize_t n = read(static_cast<int>(file.handle), buffer + count, static_cast<std::size_t>(size - count));
    if (n < 0 && errno == EINTR) continue;  // nothing read: a signal came first
    if (n < 0) return FailureCode(errno);
    if (n == 0) break;
    count += static_cast<int>(n);
  }
  return 0;
}

void HeadClose(OpenedFile& file) {
  close(static_cast<int>(file.handle));
  file.handle = kNoHandle;
}

// ---- The undo's services ----

bool IsPlainName(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }

EntryKind EntryKindOf(const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return EntryKind::kNone;
  struct stat st;
  if (lstat(disk, &st) != 0) return EntryKind::kNone;
  if (S_ISLNK(st.st_mode) && stat(disk, &st) != 0) return EntryKind::kFile;  // a link to nothing: an entry still
  return S_ISDIR(st.st_mode) ? EntryKind::kDirectory : EntryKind::kFile;
}

ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return ReadOpenOutcome::kMissing;  // no entry can have a name that long
  // O_NOFOLLOW: a link is answered, never read through. O_NONBLOCK: a FIFO
  // of that name must not stop the program.
  int fd = open(disk, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) return ReadOpenOutcome::kMissing;
    if (error == ELOOP) return ReadOpenOutcome::kLink;
    if (error == ENXIO) return ReadOpenOutcome::kNotAFile;  // a socket
    failure = FailureCode(error);
    return ReadOpenOutcome::kFailed;
  }
  struct stat st;
  ReadOpenOutcome outcome = ReadOpenOutcome::kOpened;
  if (fstat(fd, &st) != 0) {
    failure = FailureCode(errno);
    outcome = ReadOpenOutcome::kFailed;
  } else if (S_ISDIR(st.st_mode)) {
    outcome = ReadOpenOutcome::kDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    outcome = ReadOpenOutcome::kNotAFile;
  } else if (int error = LockExclusively(fd)) {
    // The lock that the log's creation and the queued files' opens take, on
    // a read-only open too; unlike HoldExclusively, a read-only file is read.
    outcome = error == EWOULDBLOCK ? ReadOpenOutcome::kHeld : ReadOpenOutcome::kFailed;
    failure = FailureCode(error);
  }
  if (outcome != ReadOpenOutcome::kOpened) {
    close(fd);
    return outcome;
  }
  fcntl(fd, F_SETFL, 0);
  file.handle = fd;
  file.size = static_cast<std::int64_t>(st.st_size);
  return outcome;
}

NameLookups StartNameLookups() {
  NameLookups lookups;
  // The run's log, which the undo has open, under its name in capitals.
  // Found, it is a second entry of the folder, or the folder ignores case;
  // the listing tells which (the inode numbers cannot: exfat-fuse gives
  // each spelling its own).
  std::string capitals = kLogName;
  for (char& c : capitals) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (EntryKindOf(capitals) == EntryKind::kNone) return lookups;
  DIR* dir = opendir(".");
  if (dir == nullptr) return lookups;
  std::vector<std::string> names;
  std::string name;
  bool log_listed = false;
  bool capitals_listed = false;
  while (dirent* entry = readdir(dir)) {
    if (!ProgramName(entry->d_name, name)) continue;  // no name of the run: the program cannot hold it
    log_listed = log_listed || name == kLogName;
    capitals_listed = capitals_listed || name == capitals;
    names.push_back(name);
  }
  closedir(dir);
  if (log_listed && capitals_listed) return lookups;  // two entries: the folder tells case apart
  lookups.fold = kCp1251Fold;
  lookups.spellings.emplace();
  lookups.spellings->Start(lookups.fold, names);
  return lookups;
}

NameStand NameLookups::StandAt(const std::string& name) const {
  EntryKind kind = EntryKindOf(name);
  if (kind == EntryKind::kNone || !spellings) return {kind, kind != EntryKind::kNone};
  const std::string* spelling = spellings->Find(name);
  return {kind, spelling != nullptr && *spelling == name};
}
