// The floor for melotrim-preview's benchmark: the preview's job with exactly
// the system calls it needs and nothing else, renaming nothing. The folder
// listed once, each entry's kind taken from the listing; for every file the
// run would queue or find queued ("*.mid", "*._mlt_") the safe reader's
// open: an O_PATH look that follows no link and its status (a regular file,
// the write permission), before anything is opened, then the read-only open
// of that look through /proc/self/fd (O_NOATIME where the system allows it,
// no wait for a FIFO) and the look's close, as every reader of the programs
// opens a file (platform/posix_body.h, LookAt and OpenLooked); the lock
// asked for and given back at once (is it held?), one read of its first
// 1024 bytes and the close; the tags scanned; files that claim one name
// compared byte for byte (sizes first, 64 KiB blocks), as the preview tells
// copies; one line per file in name order and a summary on the console, in
// blocks of 256 bytes; what foretelling melotrim-finish needs besides: a
// second look at the head of every file the run leaves queued, as the
// finish reads it again. Names are converted between the UTF-8 disk names
// and code page 1251 as the preview converts them (rules/disk_names_posix.h,
// no system call). Memory: the names and each file's target, nothing else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/floor_compare.h"
#include "bench/floor_open.h"
#include "bench/floor_out.h"
#include "rules/disk_names_posix.h"
#include "tags/scan_head.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/names.h"

namespace {

void Line(Out& out, std::size_t length) {  // a text of the preview's length, and CR LF
  static const char filler[80] = {};
  Put(out, std::string_view(filler, length));
  Put(out, "\r\n");
}

char disk_a[kDiskNameSize], disk_b[kDiskNameSize];

int OpenForReading(const char* disk, struct stat& st) { return OpenThroughLook(disk, O_RDONLY, st); }

unsigned char head[kHeadSize];

bool SameBytes(const std::string& a, const std::string& b) {
  return ::SameBytes(DiskName(a, disk_a), DiskName(b, disk_b),
                     [](const char* disk, struct stat& st) { return OpenForReading(disk, st); });
}

enum class Fate : unsigned char { kNotFound, kRenamed, kNoTags, kShort, kTaken, kReadOnly, kHeld, kUnreadable };

struct File {
  std::string name;    // code page 1251
  std::string target;  // the name its tags give, if any
  Fate fate = Fate::kNotFound;
  bool copy = false;
};

}  // namespace

int main() {
  Out console{1};
  for (std::size_t length : {31, 66, 10, 49, 23, 28, 34, 0, 21}) Line(console, length);

  // The listing, once: the names the run would take up, with their kinds.
  std::vector<File> files;
  std::vector<unsigned char> kinds;
  DIR* dir = opendir(".");
  if (dir == nullptr) return kFailureStatus;
  std::string name;
  while (dirent* entry = readdir(dir)) {
    if (!ProgramName(entry->d_name, name)) continue;
    if (!EndsWithIgnoringCase(name, kMidSuffix) && !EndsWithIgnoringCase(name, kQueueSuffix)) continue;
    files.push_back({name, {}, Fate::kNotFound, false});
    kinds.push_back(entry->d_type);
  }
  closedir(dir);

  // The heads, read-only; the targets and who claims each.
  ScanResult scan;
  std::unordered_map<std::string, std::size_t> claimed;  // target -> the first file claiming it
  for (std::size_t i = 0; i < files.size(); ++i) {
    File& file = files[i];
    if (kinds[i] != DT_REG && kinds[i] != DT_UNKNOWN) continue;
    struct stat st;
    int fd = OpenForReading(DiskName(file.name, disk_a), st);
    if (fd < 0) continue;
    if ((st.st_mode & 0222) == 0) {
      file.fate = Fate::kReadOnly;
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      file.fate = Fate::kHeld;
    } else {
      flock(fd, LOCK_UN);
      ssize_t count = read(fd, head, kHeadSize);
      if (count < 0) {
        file.fate = Fate::kUnreadable;
      } else {
        ScanHead(head, static_cast<int>(count), scan);
        if (!scan.name_made) {
          file.fate = count < kHeadSize ? Fate::kShort : Fate::kNoTags;
        } else {
          file.target = scan.target_name;
          auto [at, fresh] = claimed.emplace(file.target, i);
          file.fate = fresh ? Fate::kRenamed : Fate::kTaken;
        }
      }
    }
    close(fd);
  }
  std::vector<unsigned char>().swap(kinds);
  for (File& file : files) {
    if (file.fate == Fate::kTaken) file.copy = SameBytes(file.name, files[claimed[file.target]].name);
  }
  // What foretelling melotrim-finish needs besides: a second look at the
  // head of every file the run leaves queued, as the finish reads it (its
  // comparisons of copies are the ones above).
  for (File& file : files) {
    if (file.fate != Fate::kTaken && file.fate != Fate::kNoTags && file.fate != Fate::kShort) continue;
    struct stat st;
    int fd = OpenForReading(DiskName(file.name, disk_a), st);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      flock(fd, LOCK_UN);
      if (read(fd, head, kHeadSize) < 0) file.fate = Fate::kUnreadable;
    }
    close(fd);
  }
  std::unordered_map<std::string, std::size_t>().swap(claimed);

  // One line per file, in name order, and the summary.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
  long long counts[8] = {};
  for (const File& file : files) {
    Put(console, file.name);
    Put(console, ": ");
    switch (file.fate) {
      case Fate::kRenamed:
        Put(console, "will be renamed to \"");  // the preview's text is 22 bytes
        Put(console, file.target);
        Put(console, "\"\r\n");
        break;
      case Fate::kTaken:
        Put(console, "stays queued: the name \"");  // 26 bytes
        Put(console, file.target);
        Put(console, "\" goes to another file");
        Line(console, file.copy ? 15 : 0);
        break;
      case Fate::kNotFound: Line(console, 43); break;
      case Fate::kNoTags: Line(console, 30); break;
      case Fate::kShort: Line(console, 42); break;
      case Fate::kReadOnly: Line(console, 65); break;
      case Fate::kHeld: Line(console, 71); break;
      case Fate::kUnreadable: Line(console, 68); break;
    }
    ++counts[static_cast<int>(file.fate)];
  }
  Line(console, 5);
  for (long long count : counts) {
    Put(console, std::to_string(count));
    Line(console, 24);
  }
  Line(console, 24);
  Flush(console);
  char input[256];
  if (read(0, input, sizeof input) < 0) return kFailureStatus;
  return 0;
}
