// POSIX body of the folder's services (the listing, what stands at a name,
// the rename, the head read, the log file, the undo's looks), for Linux
// with glibc: it uses renameat2 (Linux 3.15, glibc 2.28). It holds the
// system calls and the translation of errno into failure codes; the rules
// above them are portable (services_common.cpp). The console's services are
// in console_posix.cpp.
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
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "rules/disk_names_posix.h"
#include "platform/fault.h"
#include "platform/native.h"
#include "platform/posix_body.h"
#include "rules/rename_record.h"
#include "platform/services.h"
#include "rules/system_name_rules.h"
#include "vocabulary/codepage.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

using posix_body::AsciiCapitals;
using posix_body::FailureCode;
using posix_body::FindInterruptedStep;
using posix_body::FolderIgnoresCase;
using posix_body::FolderNameMax;
using posix_body::HoldExclusively;
using posix_body::InterruptedStep;
using posix_body::KindOfMode;
using posix_body::LockExclusively;
using posix_body::LookAt;
using posix_body::NotRegularErrno;
using posix_body::OpenLooked;
using posix_body::PosixLogCheck;
using posix_body::PlainEntry;
using posix_body::ReadFull;

IoResult NativeLogOpen(const char* log_name, bool empty, NativeHandle& handle) {
  char disk[kDiskNameSize];
  const char* name = DiskName(log_name, disk);
  if (name == nullptr) return kInvalidFilename;
  // What stands at the name is looked at before anything is opened: only a
  // regular file with no other name is opened for writing (writes through a
  // link, a FIFO, a device or a second hard link would reach something else
  // than this log), and only a missing log is created, exclusively, which
  // never follows a link of the name. Not O_TRUNC: the file is emptied only
  // once it is checked and we hold it, so that a log that another running
  // copy holds keeps its content.
  int fd = -1;
  struct stat st;
  for (int attempt = 0; fd < 0; ++attempt) {
    int look = LookAt(name, st);
    if (look >= 0) {
      if (IoResult refusal = PosixLogCheck(st)) {
        close(look);
        return refusal;
      }
      fd = OpenLooked(look, name, O_WRONLY);
      int error = errno;
      close(look);
      if (fd < 0) return FailureCode(error);
    } else if (errno != ENOENT) {
      return FailureCode(errno);
    } else {
      fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      // EEXIST: an entry took the name since the look; look again, once.
      if (fd < 0 && (errno != EEXIST || attempt > 0)) return errno == EEXIST ? kAccessDenied : FailureCode(errno);
    }
  }
  if (IoResult code = HoldExclusively(fd, st)) return code;
  if (IoResult refusal = PosixLogCheck(st)) {  // the fallback without /proc opened by name
    close(fd);
    return refusal;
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
bool NativeListFirst(DirListing& listing, std::string& name, bool& plain) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  listing.native = reinterpret_cast<NativeHandle>(dir);
  if (NativeListNext(listing, name, plain)) return true;
  NativeListClose(listing);
  return false;
}

bool NativeListNext(DirListing& listing, std::string& name, bool& plain) {
  DIR* dir = reinterpret_cast<DIR*>(listing.native);
  for (;;) {
    // The end of the listing and a failed step both end the pass alike.
    dirent* found = readdir(dir);
    if (found == nullptr) return false;
    bool exact = ProgramName(found->d_name, name);
    // A '?' stands for one byte or more of the disk name, so the name fits.
    // Only a matching entry's type is asked for.
    if (!EndsWithIgnoringCase(name, listing.suffix)) continue;
    plain = exact && PlainEntry(dir, found);
    return true;
  }
}

void NativeListClose(DirListing& listing) {
  closedir(reinterpret_cast<DIR*>(listing.native));
  listing.native = kNoHandle;
}

bool NativeFileExists(const std::string& name) {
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

// The ways of renaming without replacing that the working directory's file
// system refused. Kept for the process, not handed in by the caller: the
// working directory is the same folder for the whole run (and the whole
// undo), so what its file system refused once it refuses every time, and
// the passes ask for a rename, not for a way. Remembered, a run on exFAT
// through FUSE makes no doomed renameat2 and link for every file.
struct RenameWays {
  bool no_noreplace_rename = false;  // renameat2 with RENAME_NOREPLACE answered that it cannot
  bool no_links = false;             // link answered that the file system has no hard links
};
RenameWays known_ways;

// What the steps of a stand-in way came to.
enum class StepOutcome {
  kDone,     // renamed
  kRefused,  // not renamed; the folder is as before
  kNoWay,    // the file system has no such way; the folder is as before
};

// Writes the intent record of a step. False, with nothing left behind, when
// it cannot be written (or a record is there already: a step that the next
// start has not settled, which no later step may overwrite).
bool WriteRenameRecord(StandInWay way, const char* from, const char* to) {
  std::string text = RenameRecordText(way, from, to);
  if (text.empty()) return false;
  // O_EXCL: a new file of our own, never a link or another file of the name.
  int fd = open(kRenameRecordName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return false;
  int size = static_cast<int>(text.size());
  bool written = NativeWrite(fd, reinterpret_cast<const unsigned char*>(text.data()), size) == size;
  written = close(fd) == 0 && written;
  if (!written) unlink(kRenameRecordName);
  return written;
}

// One step of a stand-in way, between its intent record's writing and its
// deletion. The record comes first; then the step's first call, an
// exclusive create of `to` or a link to it, which fails when `to` exists
// (asked of the file system itself: a plain lstat could answer from a
// stale cache entry on a case-blind FUSE disk). So whatever the next start
// finds at `to` beside a record is what the step made, or an entry older
// than the record. A kill at any moment leaves a state that
// SettleInterruptedRename takes back or forward.
StepOutcome StandInStep(StandInWay way, const char* from, const char* to, int& error) {
  if (!WriteRenameRecord(way, from, to)) return StepOutcome::kRefused;
  StepOutcome outcome = StepOutcome::kRefused;
  if (way == StandInWay::kLink) {
    // A hard link is refused when the new name exists, so nothing is ever
    // replaced.
    if (link(from, to) != 0) {
      error = errno;
      if (NoHardLinks(error)) outcome = StepOutcome::kNoWay;
    } else if (unlink(from) == 0) {
      outcome = StepOutcome::kDone;
    } else {
      unlink(to);  // back to the one old name
    }
  } else {
    // The reservation is closed before the rename: an open file renamed
    // over on FUSE leaves a .fuse_hidden file behind. Another copy of
    // melotrim cannot take the name in between (it holds the log's lock).
    int reservation = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (reservation >= 0) {
      close(reservation);
      if (rename(from, to) == 0) {
        outcome = StepOutcome::kDone;
      } else {
        unlink(to);
      }
    }
  }
  unlink(kRenameRecordName);
  return outcome;
}

}  // namespace

bool NativeRenameNoReplace(const std::string& from_name, const std::string& to_name) {
  char from_disk[kDiskNameSize], to_disk[kDiskNameSize];
  const char* from = DiskName(from_name, from_disk);
  const char* to = DiskName(to_name, to_disk);
  if (from == nullptr || to == nullptr) return false;
  // A name longer than the folder takes is refused as the system refuses it,
  // with no call made: ext4 through fuse2fs takes such a name and breaks the
  // folder.
  std::size_t name_max = FolderNameMax();
  if (PosixNameRefusal(std::strlen(from), name_max) != NameRefusal::kNone ||
      PosixNameRefusal(std::strlen(to), name_max) != NameRefusal::kNone) {
    return false;
  }
  // The test build can take ways away, as such a file system does.
  int ways_gone = FAULT_RENAME_WAYS_GONE();
  if (ways_gone == 0 && !known_ways.no_noreplace_rename) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (!NoNoReplaceRename(errno)) return false;
    known_ways.no_noreplace_rename = true;
  }
  if (ways_gone < 2 && !known_ways.no_links) {
    int error = 0;
    switch (StandInStep(StandInWay::kLink, from, to, error)) {
      case StepOutcome::kDone: return true;
      case StepOutcome::kRefused: return false;
      case StepOutcome::kNoWay: break;
    }
    if (ways_gone == 0) known_ways.no_links = true;
  }
  // Neither way: reserve the new name with an exclusive create, which fails
  // when it exists, then rename onto the reservation.
  int unused = 0;
  return StandInStep(StandInWay::kReservation, from, to, unused) == StepOutcome::kDone;
}

void NativeSettleInterruptedRename() {
  InterruptedStep found = FindInterruptedStep(false);
  if (!found.record) return;  // none: the usual case
  if (found.whole && found.settle == Settle::kRemoveTargetThenRecord) {
    // Kept when the new name cannot go: the next start tries again.
    if (unlink(found.step.to.c_str()) != 0 && errno != ENOENT) return;
  }
  unlink(kRenameRecordName);
}

IoResult NativeHeadOpen(OpenedFile& file, const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return kInvalidFilename;
  // The listing gave a regular file of this name; it is looked at before it
  // is opened, so that a link, a FIFO or a device that took its place since
  // is refused unopened, with the code its open used to give.
  struct stat st;
  int look = LookAt(disk, st);
  if (look < 0) return FailureCode(errno);
  if (int refusal = NotRegularErrno(st)) {
    close(look);
    return FailureCode(refusal);
  }
  bool through_look = false;
  int fd = OpenLooked(look, disk, O_RDWR, &through_look);
  int error = errno;
  close(look);
  if (fd < 0) return FailureCode(error);
  if (IoResult code = HoldExclusively(fd, st, through_look)) return code;
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  file.handle = fd;
  file.size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  int error = ReadFull(static_cast<int>(file.handle), buffer, size, count, file.size);
  return error == 0 ? 0 : FailureCode(error);
}

// ---- The undo's services ----

namespace {

// What stands at a name, never through a link.
EntryKind KindAt(const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return EntryKind::kNone;
  struct stat st;
  if (lstat(disk, &st) != 0) return EntryKind::kNone;
  return KindOfMode(st.st_mode);
}

}  // namespace

ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return ReadOpenOutcome::kMissing;  // no entry can have a name that long
  // Looked at before it is opened: a link is answered, never read through,
  // and a FIFO or a device is never opened. A second hard link is read: the
  // undo only reads the run's log.
  struct stat st;
  int look = LookAt(disk, st);
  if (look < 0) {
    int error = errno;
    if (error == ENOENT) return ReadOpenOutcome::kMissing;
    failure = FailureCode(error);
    return ReadOpenOutcome::kFailed;
  }
  ReadOpenOutcome outcome = ReadOpenOutcome::kOpened;
  bool through_look = false;
  if (S_ISLNK(st.st_mode)) {
    outcome = ReadOpenOutcome::kLink;
  } else if (S_ISDIR(st.st_mode)) {
    outcome = ReadOpenOutcome::kDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    outcome = ReadOpenOutcome::kNotAFile;
  }
  int fd = -1;
  if (outcome == ReadOpenOutcome::kOpened) {
    fd = OpenLooked(look, disk, O_RDONLY, &through_look);
    if (fd < 0) {
      failure = FailureCode(errno);
      outcome = ReadOpenOutcome::kFailed;
    }
  }
  close(look);
  if (outcome != ReadOpenOutcome::kOpened) return outcome;
  // Opened through its look, the file is the one the look's status is of.
  if (!through_look && fstat(fd, &st) != 0) {
    failure = FailureCode(errno);
    outcome = ReadOpenOutcome::kFailed;
  } else if (!S_ISREG(st.st_mode)) {  // the fallback without /proc opened by name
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

NameLookups NativeStartNameLookups() {
  NameLookups lookups;
  // The run's log, which the undo has open, is the entry asked for.
  std::vector<std::string> names;  // the folder's names, listed only when the log is found in capitals
  bool listed = false;
  auto listed_so = [&](const std::string& capitals) {
    DIR* dir = opendir(".");
    if (dir == nullptr) return true;  // not known: names are taken as spelled
    std::string name;
    while (dirent* entry = readdir(dir)) {
      if (ProgramName(entry->d_name, name)) names.push_back(name);  // else the program cannot hold it
    }
    closedir(dir);
    listed = true;
    return std::find(names.begin(), names.end(), capitals) != names.end();
  };
  if (!FolderIgnoresCase(AsciiCapitals(kLogName), listed_so) || !listed) return lookups;
  lookups.fold = kCp1251Fold;
  lookups.spellings.emplace();
  lookups.spellings->Start(lookups.fold, names);
  return lookups;
}

NameStand NativeStandAt(const NameLookups& lookups, const std::string& name) {
  EntryKind kind = KindAt(name);
  if (kind == EntryKind::kNone || !lookups.spellings) return {kind, kind != EntryKind::kNone};
  const std::string* spelling = lookups.spellings->Find(name);
  return {kind, spelling != nullptr && *spelling == name};
}
