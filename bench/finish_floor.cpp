// The floor for melotrim-finish's benchmark: the finish's job with exactly
// the system calls it needs and nothing else. The run's log opened, locked
// and read whole (its hash taken as it goes); the finish's log created and
// locked; the listing of "*._mlt_"; for each queued file the existence test,
// the exclusive open (open, the read-only check, the lock), one read and the
// close; a look at each name tried until a free one; for a numbered name the
// comparison with the file at the plain name (both opened, locked, read); the
// renaming line written out before the no-replace rename; the console in
// blocks of 256 bytes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "tags/scan_head.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

namespace {

struct Out {
  int fd;
  int held = 0;
  char buffer[256] = {};
};

void Flush(Out& out) {
  if (out.held > 0 && write(out.fd, out.buffer, out.held) != out.held) _exit(kFailureStatus);
  out.held = 0;
}

void Put(Out& out, std::string_view bytes) {
  while (!bytes.empty()) {
    if (out.held == 256) Flush(out);
    std::size_t take = std::min<std::size_t>(bytes.size(), 256 - out.held);
    std::memcpy(out.buffer + out.held, bytes.data(), take);
    out.held += static_cast<int>(take);
    bytes.remove_prefix(take);
  }
}

// Opens a file for reading, locked; -1 when it cannot be.
int OpenLocked(const char* name, int flags, struct stat& st) {
  int fd = open(name, flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool Exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

unsigned char head[kHeadSize];
unsigned char first[1 << 16], second[1 << 16];

bool SameBytes(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  int fa = OpenLocked(a.c_str(), O_RDONLY, sa);
  if (fa < 0) return false;
  int fb = OpenLocked(b.c_str(), O_RDONLY, sb);
  bool same = fb >= 0 && sa.st_size == sb.st_size;
  while (same) {
    ssize_t na = read(fa, first, sizeof first), nb = read(fb, second, sizeof second);
    same = na >= 0 && na == nb && std::memcmp(first, second, static_cast<std::size_t>(na)) == 0;
    if (na < static_cast<ssize_t>(sizeof first)) break;
  }
  close(fa);
  if (fb >= 0) close(fb);
  return same;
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
  static char block[1 << 16];
  for (ssize_t n; (n = read(run_log, block, sizeof block)) > 0;) stamp.Add(std::string_view(block, n));

  int log_fd = open("_mid_finish_log.txt", O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (log_fd < 0 || fstat(log_fd, &st) != 0 || flock(log_fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(log_fd, 0) != 0) {
    return kFailureStatus;
  }
  Out log{log_fd};
  Put(log, kFinishLogHeader.view());
  Put(log, "\r\n" + StampLine(stamp) + "\r\n");
  Flush(log);

  ScanResult scan;
  std::string name, original, plain, candidate;
  DIR* dir = opendir(".");
  while (dirent* entry = readdir(dir)) {
    name = entry->d_name;
    if (!EndsWithIgnoringCase(name, kQueueSuffix)) continue;
    Put(console, name);
    Put(console, ": ");
    if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    int fd = OpenLocked(name.c_str(), O_RDWR, st);
    if (fd < 0) return kFailureStatus;
    ssize_t count = read(fd, head, kHeadSize);
    close(fd);
    ScanHead(head, static_cast<int>(count), scan);
    original.assign(NameBeforeQueue(name));
    bool tags = scan.name_made && WindowsTakesTarget(scan.target_name) && scan.target_name.size() <= 200;
    plain = tags ? scan.target_name : original;
    candidate = plain;
    for (int number = 2; Exists(candidate); ++number) candidate = NumberedName(plain, number);
    bool copy = candidate != plain && SameBytes(name, plain);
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
    bool renamed = renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0;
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
