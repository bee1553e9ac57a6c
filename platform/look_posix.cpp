// POSIX body of melotrim-preview's look at the folder: system calls that
// read, never write, with the folder part's verdicts (posix_body.h). Files
// are opened through an O_PATH look first, as the folder part opens them,
// and then for reading with O_NOATIME where the system allows it.
#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rules/disk_names_posix.h"
#include "platform/look.h"
#include "platform/posix_body.h"
#include "rules/system_name_rules.h"
#include "vocabulary/codepage.h"

using posix_body::AsciiCapitals;
using posix_body::FailureCode;
using posix_body::FolderIgnoresCase;
using posix_body::FolderNameMax;
using posix_body::ListedKind;
using posix_body::LockExclusively;
using posix_body::LookAt;
using posix_body::NotRegularErrno;
using posix_body::OpenLookedKeepingAccessTime;
using posix_body::PlainKind;
using posix_body::PosixLogCheck;
using posix_body::ReadOnlyMode;
using posix_body::ReadFull;

namespace {

// Opens a regular file of the folder for reading, through an O_PATH look:
// no FIFO or device is opened, no link followed. O_NOATIME keeps its access
// time; a file of another owner refuses it (EPERM), and is opened without.
// Returns the descriptor, or -1 with errno; `st` gets the look's status.
int OpenForReading(const std::string& name, struct stat& st) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int look = LookAt(disk, st);
  if (look < 0) return -1;
  int fd = -1;
  if (int refusal = NotRegularErrno(st)) {
    errno = refusal;
  } else {
    fd = OpenLookedKeepingAccessTime(look, disk);
  }
  int error = errno;
  close(look);
  errno = error;
  return fd;
}

// Whether another opener holds the file: the lock that every opener of ours
// takes, asked and at once given back.
bool Held(int fd) {
  if (LockExclusively(fd) == EWOULDBLOCK) return true;
  flock(fd, LOCK_UN);
  return false;
}

}  // namespace

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Blocks of any size from the heap, none mapped apart (a mapped block's
  // pages are given back at its free), and the heap's top kept.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

bool LookAtFolder(std::vector<LookedEntry>& entries) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  LookedEntry entry;
  while (dirent* found = readdir(dir)) {
    if (std::strcmp(found->d_name, ".") == 0 || std::strcmp(found->d_name, "..") == 0) continue;
    bool exact = ProgramName(found->d_name, entry.name);
    entry.kind = ListedKind(dir, found);
    entry.plain = exact && PlainKind(entry.kind);  // as PlainEntry judges, from the one look
    entries.push_back(entry);
  }
  closedir(dir);
  return true;
}

HeadLook LookAtHead(const std::string& name, unsigned char* buffer, int size, int& count, IoResult& failure) {
  count = 0;
  failure = 0;
  struct stat st;
  int fd = OpenForReading(name, st);
  if (fd < 0) {
    failure = FailureCode(errno);
    return HeadLook::kUnreadable;
  }
  HeadLook outcome = HeadLook::kRead;
  if (ReadOnlyMode(st)) {
    outcome = HeadLook::kReadOnly;  // refused as the folder part refuses it, even to root
  } else if (Held(fd)) {
    outcome = HeadLook::kHeld;
  } else {
    // As the renaming pass reads it: the size the look found spares the
    // read that would find the end of a shorter file.
    if (int error = ReadFull(fd, buffer, size, count, st.st_size)) {
      failure = FailureCode(error);
      count = 0;
      outcome = HeadLook::kUnreadable;
    }
  }
  if (outcome == HeadLook::kReadOnly || outcome == HeadLook::kHeld) failure = kAccessDenied;
  close(fd);
  return outcome;
}

bool LookSameContents(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  int fa = OpenForReading(a, sa);
  if (fa < 0) return false;
  int fb = OpenForReading(b, sb);
  unsigned char ba[65536], bb[65536];
  // Each read knows how much of the file the look found still to come, and
  // spares the read that would find its end.
  auto read = [](int fd, std::int64_t size) {
    return [fd, left = size](unsigned char* block, int want, int& count) mutable {
      bool ok = ReadFull(fd, block, want, count, left) == 0;
      left -= count;
      return ok;
    };
  };
  bool same = fb >= 0 && sa.st_size == sb.st_size &&
              SameBlocks(read(fa, sa.st_size), read(fb, sb.st_size), ba, bb, sizeof ba);
  close(fa);
  if (fb >= 0) close(fb);
  return same;
}

std::string LookAtInterruptedRename() {
  posix_body::InterruptedStep found = posix_body::FindInterruptedStep(true);
  std::string name;
  if (!found.whole || found.settle != Settle::kRemoveTargetThenRecord) return name;
  if (!ProgramName(found.step.to.c_str(), name)) name.clear();
  return name;
}

IoResult LookAtLog(const char* name, bool& held) {
  held = false;
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return kInvalidFilename;
  struct stat st;
  int look = LookAt(disk, st);
  if (look < 0) {
    if (errno != ENOENT) return FailureCode(errno);
    // A new log: the folder must take a new file.
    return faccessat(AT_FDCWD, ".", W_OK, AT_EACCESS) == 0 ? 0 : FailureCode(errno);
  }
  close(look);
  if (IoResult refusal = PosixLogCheck(st)) return refusal;
  if (ReadOnlyMode(st)) return kAccessDenied;
  if (faccessat(AT_FDCWD, disk, W_OK, AT_EACCESS) != 0) return FailureCode(errno);
  int fd = OpenForReading(name, st);
  if (fd < 0) return 0;  // a file we may write but not read: its create is not refused for that
  held = Held(fd);
  close(fd);
  return held ? kAccessDenied : 0;
}

NameFold LookNameFold(const std::vector<LookedEntry>& entries) {
  // The first plain entry whose name has small letters is the one asked for.
  for (const LookedEntry& entry : entries) {
    std::string capitals = entry.plain ? AsciiCapitals(entry.name) : std::string();
    if (capitals.empty()) continue;
    auto listed = [&](const std::string& spelled) {
      for (const LookedEntry& other : entries) {
        if (other.name == spelled) return true;
      }
      return false;
    };
    return FolderIgnoresCase(capitals, listed) ? kCp1251Fold : NameFold::Identity();
  }
  return NameFold::Identity();
}

NameRefusal LookNameRefusal(const std::string& name) {
  char disk[kDiskNameSize];
  if (DiskName(name, disk) == nullptr) return NameRefusal::kNameTooLong;
  return PosixNameRefusal(std::strlen(disk), FolderNameMax());
}
