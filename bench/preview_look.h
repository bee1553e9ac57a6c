// The look of melotrim-preview's floor at the working directory, shared by
// the preview's floor (bench/preview_floor.cpp), which prints it, and the
// walk's floor (bench/walk_floor.cpp), which takes it in process for every
// folder, as melotrim-all takes the preview's look. The folder listed once,
// each entry's kind taken from the listing; for every file the run would
// queue or find queued ("*.mid", "*._mlt_") the safe reader's open: an
// O_PATH look that follows no link and its status (a regular file, the
// write permission), before anything is opened, then the read-only open of
// that look through /proc/self/fd (O_NOATIME where the system allows it, no
// wait for a FIFO) and the look's close, as every reader of the programs
// opens a file (platform/posix_body.h, LookAt and OpenLooked); the lock
// asked for and given back at once (is it held?), one read of its first
// 1024 bytes and the close; the tags scanned; files that claim one name
// compared byte for byte (sizes first, 64 KiB blocks), as the preview tells
// copies; what foretelling melotrim-finish needs besides: a second look at
// the head of every file the run leaves queued, as the finish reads it
// again. Names are converted between the UTF-8 disk names and code page
// 1251 as the preview converts them (rules/disk_names_posix.h, no system
// call). Memory: the names and each file's target, nothing else.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/floor_compare.h"
#include "bench/floor_open.h"
#include "rules/disk_names_posix.h"
#include "tags/scan_head.h"
#include "vocabulary/names.h"

namespace preview_look {

inline char disk_a[kDiskNameSize], disk_b[kDiskNameSize];
inline unsigned char head[kHeadSize];

inline int OpenForReading(const char* disk, struct stat& st) { return OpenThroughLook(disk, O_RDONLY, st); }

inline bool SameBytes(const std::string& a, const std::string& b) {
  return ::SameBytes(DiskName(a, disk_a), DiskName(b, disk_b),
                     [](const char* disk, struct stat& st) { return OpenForReading(disk, st); });
}

enum class Fate : unsigned char { kNotFound, kRenamed, kNoTags, kShort, kTaken, kReadOnly, kHeld, kUnreadable };
constexpr int kFates = 8;

struct File {
  std::string name;    // code page 1251
  std::string target;  // the name its tags give, if any
  Fate fate = Fate::kNotFound;
  bool copy = false;
};

// The look at the working directory: `files` gets the names the run would
// take up, in the listing's order, each with its fate. Returns false when
// the folder cannot be listed.
inline bool LookAtFolder(std::vector<File>& files) {
  // The listing, once: the names the run would take up, with their kinds.
  std::vector<unsigned char> kinds;
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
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
  return true;
}

}  // namespace preview_look
