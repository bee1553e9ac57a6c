// The floor for the benchmark: the same job as melotrim with exactly the
// system calls that job needs and nothing else. Both passes, the listing, the
// existence test, the no-replace rename, the exclusive open (the look
// through an O_PATH descriptor and its status, the open of that look, the
// read-only check, the lock: bench/floor_open.h), one read, the close, and
// the console and log written in blocks of 256 bytes with texts of the
// program's lengths.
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
#include "vocabulary/failure_codes.h"
#include "vocabulary/names.h"
#include "tags/scan_head.h"

namespace {

void Put(Out& out, const char* bytes, std::size_t size) { Put(out, std::string_view(bytes, size)); }
void Line(Out& out, std::size_t length) {  // a text of the program's length, and CR LF
  static const char filler[64] = {};
  Put(out, filler, length);
  Put(out, "\r\n", 2);
}

// The next entry whose name ends with `suffix`, into `name`; false at the
// end of the listing.
bool NextEntry(DIR* dir, const char* suffix, std::string& name) {
  while (dirent* entry = readdir(dir)) {
    std::string_view entry_name = entry->d_name;
    if (EndsWithIgnoringCase(entry_name, suffix)) {
      name.assign(entry_name);
      return true;
    }
  }
  return false;
}

// The entry's name and ": " on both channels, and its existence test: true
// for a file; otherwise its not-found line, `not_found` long, on both.
bool StartEntry(Out& console, Out& log, const std::string& name, std::size_t not_found) {
  Put(console, name);
  Put(console, ": ", 2);
  Put(log, name);
  Put(log, ": ", 2);
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
  Line(console, not_found);
  Line(log, not_found);
  return false;
}

unsigned char head[kHeadSize];

}  // namespace

int main() {
  Out console{1};
  for (std::size_t length : {16, 67, 10, 46, 23, 28, 34, 0, 38}) Line(console, length);
  int log_fd = open("_mid_rename_log.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (log_fd < 0 || flock(log_fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(log_fd, 0) != 0) return kFailureStatus;
  Out log{log_fd};
  Line(log, 16);
  char input[256];
  if (read(0, input, sizeof input) < 0) return kFailureStatus;

  std::string name, queued;
  DIR* dir = opendir(".");
  while (NextEntry(dir, ".mid", name)) {
    if (!StartEntry(console, log, name, 15)) continue;
    queued.assign(name).append("._mlt_");
    bool renamed = renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, queued.c_str(), RENAME_NOREPLACE) == 0;
    Line(console, renamed ? 18 : 25);
    Line(log, renamed ? 18 : 17);
  }
  closedir(dir);
  Line(log, 29);

  ScanResult scan;
  dir = opendir(".");
  while (NextEntry(dir, "._mlt_", name)) {
    if (!StartEntry(console, log, name, 14)) continue;
    struct stat st;
    int fd = OpenThroughLook(name.c_str(), O_RDWR, st);
    if (fd < 0 || (st.st_mode & 0222) == 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) return kFailureStatus;
    ssize_t count = read(fd, head, kHeadSize);
    close(fd);
    if (count < 0) return kFailureStatus;
    ScanHead(head, static_cast<int>(count), scan);
    if (!scan.name_made) {
      Line(console, 23);
      Line(log, 23);
    } else if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, scan.target_name.c_str(), RENAME_NOREPLACE) == 0) {
      Line(console, 21);
      Put(log, "переименован в \"");
      Put(log, scan.target_name);
      Put(log, "\"\r\n");
    } else {
      Line(console, 27);
      Put(log, "не может быть переименован в \"");
      Put(log, scan.target_name);
      Put(log, "\"!\r\n");
    }
  }
  closedir(dir);
  Flush(log);
  close(log_fd);
  if (read(0, input, sizeof input) < 0) return kFailureStatus;
  Flush(console);
  return 0;
}
