// The floor for melotrim-finish's benchmark: the finish's job with exactly
// the system calls it needs and nothing else. The run's log opened, locked
// and read whole (its hash taken as it goes, its names read by the same
// plan, so that the same names are skipped); the finish's log created and
// locked; a file the run named to a name another file of its song had (or
// that had a numbered name of its song) taken back into the queue first:
// a look at the other file's queued name, its exclusive open and one read,
// a look at the name, the line written out, the no-replace rename; the
// listing of "*._mlt_"; for each queued file the existence test, the
// exclusive open (the look through an O_PATH descriptor, the open of that
// look, the lock: bench/floor_open.h), one read and the close; the same
// numbering rule (the name the file had, where it is one of its song's),
// with a look at each name it tries that the log does not give; for a
// numbered name the comparison with the file at the plain name (both opened
// without waiting for a FIFO, locked, read); the renaming line written out
// before the no-replace rename; the console in blocks of 256 bytes. Names are converted between code page 1251 and the
// UTF-8 disk names as the finish converts them (rules/disk_names_posix.h,
// no system call), so that both leave the same folder and each timed pair
// starts from the same one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor_compare.h"
#include "bench/floor_open.h"
#include "bench/floor_out.h"
#include "rules/disk_names_posix.h"
#include "tags/scan_head.h"
#include "runlog/plan.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

namespace {

// Opens a file locked, through its look (bench/floor_open.h); -1 when it
// cannot be. A read-only open, made without waiting for a FIFO's writer,
// then reads blocking again.
int OpenLocked(const char* name, int flags, struct stat& st) {
  int fd = OpenThroughLook(name, flags, st);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) fcntl(fd, F_SETFL, 0);
  return fd;
}

bool Plain(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }

char disk_a[kDiskNameSize], disk_b[kDiskNameSize];

bool Exists(const std::string& name) {
  struct stat st;
  return lstat(DiskName(name, disk_a), &st) == 0;
}

unsigned char head[kHeadSize];

bool SameBytes(const std::string& a, const std::string& b) {
  return ::SameBytes(DiskName(a, disk_a), DiskName(b, disk_b),
                     [](const char* disk, struct stat& st) { return OpenLocked(disk, O_RDONLY, st); });
}

}  // namespace

int main() {
  Out console{1};
  for (int i = 0; i < 9; ++i) Put(console, "banner line of the finish's length, about sixty characters\r\n");
  char input[256];
  if (read(0, input, sizeof input) < 0) return kFailureStatus;

  struct stat st;
  int run_log = OpenLocked("_mid_rename_log.txt", O_RDONLY, st);
  if (run_log < 0) return kFailureStatus;
  RunLogStamp stamp;
  std::string bytes;
  static char block[1 << 16];
  for (ssize_t n; (n = read(run_log, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
  stamp.Add(bytes);
  UndoPlan plan = MakePlan(bytes, Plain, NameFold::Identity());

  int log_fd = open("_mid_finish_log.txt", O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (log_fd < 0 || fstat(log_fd, &st) != 0 || flock(log_fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(log_fd, 0) != 0) {
    return kFailureStatus;
  }
  Out log{log_fd};
  Put(log, FinishLogStart(stamp));
  Flush(log);

  ScanResult scan;
  std::string name, original, plain, candidate, own_queued, target, holder_queued;
  auto same_name = [](std::string_view a, std::string_view b) { return a == b; };

  // A name given stays given: a file the run named to a name another file
  // of its song had, or that had a numbered name of its song, goes back to
  // its queued name first.
  std::vector<bool> requeued(plan.files.size(), false);
  for (std::uint32_t index : plan.renamed) {
    const UndoFile& holder = plan.files[index];
    const UndoFile* owner = plan.FileWithOriginal(holder.target);
    bool back = false;
    if (owner != nullptr && owner != &holder && owner->target.empty()) {
      QueuedName(*owner, own_queued);
      struct stat looked;
      if (lstat(DiskName(own_queued, disk_a), &looked) == 0 && S_ISREG(looked.st_mode)) {
        int fd = OpenLocked(disk_a, O_RDWR, st);
        if (fd >= 0) {
          ssize_t count = read(fd, head, kHeadSize);
          close(fd);
          ScanHead(head, static_cast<int>(count), scan);
          back = scan.name_made && scan.target_name == holder.target;
        }
      }
    } else if (SongNumber(holder.original, holder.target, same_name) >= 2) {
      back = !Exists(std::string(holder.original));
    }
    if (!back) continue;
    target.assign(holder.target);
    if (!Exists(target)) continue;
    QueuedName(holder, holder_queued);
    Put(console, target);
    Put(log, target);
    Put(log, ": ");
    Put(log, kRequeueLog.view());
    Put(log, holder_queued);
    Put(log, "\"\r\n");
    Flush(log);
    requeued[index] = renameat2(AT_FDCWD, DiskName(target, disk_a), AT_FDCWD, DiskName(holder_queued, disk_b),
                                RENAME_NOREPLACE) == 0;
    Put(console, ": returned to the queue as \"");
    Put(console, holder_queued);
    Put(console, "\"\r\n");
  }
  auto is_requeued = [&](const UndoFile& file) { return requeued[static_cast<std::size_t>(&file - plan.files.data())]; };
  auto taken = [&](std::string_view n) {
    if (const UndoFile* holder = plan.FileWithTarget(n); holder != nullptr && !is_requeued(*holder)) return true;
    const UndoFile* owner = plan.FileWithOriginal(n);
    if (owner != nullptr) {
      QueuedName(*owner, own_queued);
      if (!((owner->target.empty() || is_requeued(*owner)) && own_queued == name && n == owner->original)) return true;
    }
    return Exists(std::string(n));
  };

  DIR* dir = opendir(".");
  while (dirent* entry = readdir(dir)) {
    if (!ProgramName(entry->d_name, name) || !EndsWithIgnoringCase(name, kQueueSuffix)) continue;
    Put(console, name);
    Put(console, ": ");
    if (stat(DiskName(name, disk_a), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    int fd = OpenLocked(DiskName(name, disk_a), O_RDWR, st);
    if (fd < 0) return kFailureStatus;
    ssize_t count = read(fd, head, kHeadSize);
    close(fd);
    ScanHead(head, static_cast<int>(count), scan);
    original.assign(NameBeforeQueue(name));
    std::string_view tags;
    if (scan.name_made && WindowsTakesTarget(scan.target_name)) tags = scan.target_name;
    FinishName choice;
    int own = tags.empty() ? -1 : SongNumber(original, tags, same_name);
    if (own >= 0 && !taken(original)) choice = {original, own, true};
    if (choice.name.empty()) choice = ChooseFinishName(tags, original, kLinuxNameLimits, taken);
    plain = choice.from_tags ? tags : original;
    candidate = choice.name;
    bool copy = choice.number > 0 && SameBytes(name, plain);
    Put(log, name);
    Put(log, ": ");
    Put(log, kRenamingLog.view());
    Put(log, candidate);
    if (copy) {
      Put(log, kCopyLog.view());
      Put(log, plain);
    }
    Put(log, "\"\r\n");
    Flush(log);
    bool renamed = renameat2(AT_FDCWD, DiskName(name, disk_a), AT_FDCWD, DiskName(candidate, disk_b), RENAME_NOREPLACE) == 0;
    Put(console, renamed ? "переименован в \"" : "не переименован");
    Put(console, candidate);
    Put(console, "\"\r\n");
  }
  closedir(dir);
  Put(log, "total line of the finish\r\n");
  Flush(log);
  close(log_fd);
  close(run_log);
  if (read(0, input, sizeof input) < 0) return kFailureStatus;
  Flush(console);
  return 0;
}
