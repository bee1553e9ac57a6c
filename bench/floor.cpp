// The floor for the benchmark: the same job as melotrim with exactly the
// system calls that job needs and nothing else. Both passes, the listing, the
// existence test, the no-replace rename, the exclusive open (the look
// through an O_PATH descriptor and its status, the open of that look, the
// read-only check, the lock: bench/floor_open.h), one read, the close, and
// the console and log written in blocks of 256 bytes. The log's lines are
// the run's own (vocabulary/run_texts.h), so that melotrim-finish's floor
// reads the same plan from it as from melotrim's log; the console's
// outcomes are melotrim's texts too (the walk's floor counts them) and its
// banner is of their lengths. Names are converted between the UTF-8 disk
// names and code page 1251 as melotrim converts them
// (rules/disk_names_posix.h, no system call), so that the floor leaves the
// names melotrim leaves.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "bench/floor_open.h"
#include "bench/floor_out.h"
#include "rules/disk_names_posix.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"
#include "tags/scan_head.h"

namespace {

void Line(Out& out, std::size_t length) {  // a text of the program's length, and CR LF
  static const char filler[64] = {};
  Put(out, std::string_view(filler, length));
  Put(out, "\r\n");
}

void Line(Out& out, std::string_view text) {  // the program's text, and CR LF
  Put(out, text);
  Put(out, "\r\n");
}

// The next entry whose name ends with `suffix`, into `name` (code page
// 1251) and `exact` (whether `name` is the disk name exactly); false at the
// end of the listing.
bool NextEntry(DIR* dir, const char* suffix, std::string& name, bool& exact) {
  while (dirent* entry = readdir(dir)) {
    exact = ProgramName(entry->d_name, name);
    if (EndsWithIgnoringCase(name, suffix)) return true;
  }
  return false;
}

char disk_a[kDiskNameSize], disk_b[kDiskNameSize];

// The entry's name and ": " on both channels, and its existence test: true
// for a file; otherwise its not-found line on both.
bool StartEntry(Out& console, Out& log, const std::string& name, bool exact, std::string_view not_found_console,
                std::string_view not_found_log) {
  Put(console, name);
  Put(console, ": ");
  Put(log, name);
  Put(log, ": ");
  struct stat st;
  if (exact && stat(DiskName(name, disk_a), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
  Line(console, not_found_console);
  Line(log, not_found_log);
  return false;
}

unsigned char head[kHeadSize];

}  // namespace

int main() {
  using namespace run_texts;
  Out console{1};
  for (std::size_t length : {16, 67, 10, 46, 23, 28, 34, 0, 38}) Line(console, length);
  int log_fd = open(kLogName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (log_fd < 0 || flock(log_fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(log_fd, 0) != 0) return kFailureStatus;
  Out log{log_fd};
  Line(log, kLogHeader);
  char input[256];
  if (read(0, input, sizeof input) < 0) return kFailureStatus;

  std::string name, queued;
  bool exact = false;
  DIR* dir = opendir(".");
  while (NextEntry(dir, kMidSuffix, name, exact)) {
    if (!StartEntry(console, log, name, exact, kQueueNotFound, kQueueNotFoundLog)) continue;
    queued.assign(name).append(kQueueSuffix);
    bool renamed = renameat2(AT_FDCWD, DiskName(name, disk_a), AT_FDCWD, DiskName(queued, disk_b),
                             RENAME_NOREPLACE) == 0;
    Line(console, renamed ? kQueued.view() : kQueueFailed.view());
    Line(log, renamed ? kQueuedLog.view() : kQueueFailedLog.view());
  }
  closedir(dir);
  Line(log, kLogSecondPass);

  ScanResult scan;
  dir = opendir(".");
  while (NextEntry(dir, kQueueSuffix, name, exact)) {
    if (!StartEntry(console, log, name, exact, kRenameNotFound, kRenameNotFoundLog)) continue;
    struct stat st;
    int fd = OpenThroughLook(disk_a, O_RDWR, st);
    if (fd < 0 || (st.st_mode & 0222) == 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return kFailureStatus;
    ssize_t count = read(fd, head, kHeadSize);
    close(fd);
    if (count < 0) return kFailureStatus;
    ScanHead(head, static_cast<int>(count), scan);
    if (!scan.name_made) {
      Line(console, kNoName);
      Line(log, kNoNameLog);
    } else if (renameat2(AT_FDCWD, disk_a, AT_FDCWD, DiskName(scan.target_name, disk_b), RENAME_NOREPLACE) == 0) {
      Line(console, kRenamed);
      Put(log, kRenamedLog);
      Put(log, scan.target_name);
      Line(log, kRenamedLogEnd);
    } else {
      Line(console, kRenameFailed);
      Put(log, kRenameFailedLog);
      Put(log, scan.target_name);
      Line(log, kRenameFailedLogEnd);
    }
  }
  closedir(dir);
  Flush(log);
  close(log_fd);
  if (read(0, input, sizeof input) < 0) return kFailureStatus;
  Flush(console);
  return 0;
}
