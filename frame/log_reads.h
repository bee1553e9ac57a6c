// The checked reads of a whole log that melotrim-undo and melotrim-finish
// make: the run's log, and the finish's own. Each read is checked at once;
// a failure ends the program (failure_path.h). What the bytes say is the
// caller's: the undo's log reader and plan are pure logic over them.
#pragma once

#include <cstdint>
#include <string>

#include "frame/failure_path.h"
#include "platform/services.h"

// The largest log read: a run's log of about ten million files (some 100
// bytes of log each) on a 64-bit system. A log and the plan made from it,
// which points into it, are held whole in memory; a 32-bit program, with at
// most 2 GiB to hold them in, reads a log of an eighth of that.
constexpr std::int64_t kLargestLog = sizeof(void*) >= 8 ? std::int64_t{1} << 30 : std::int64_t{1} << 27;

// Logs are read in blocks of this size.
constexpr int kLogReadBlock = 1 << 16;

// Appends up to `size` bytes read from `file` to `bytes`. Returns how many
// came: fewer at the end of the file.
inline int ReadOn(OpenedFile& file, std::string& bytes, int size) {
  std::size_t have = bytes.size();
  bytes.resize(have + static_cast<std::size_t>(size));  // grows with what is read, never by the size the file claims
  int count = 0;
  IoResult code = HeadRead(file, reinterpret_cast<unsigned char*>(bytes.data() + have), size, count);
  bytes.resize(have + static_cast<std::size_t>(count));
  Check(code);
  return count;
}

// Reads the rest of an open log onto `bytes`, whose start the caller has
// read and judged. Returns false for a log larger than kLargestLog: by the
// size the open gave, or by what is read (the size is not trusted: a file
// that grows, or one whose size the system does not tell, is read up to
// the same limit).
inline bool ReadRestOfLog(OpenedFile& file, std::string& bytes) {
  if (file.size > kLargestLog) return false;
  while (ReadOn(file, bytes, kLogReadBlock) == kLogReadBlock) {
    if (static_cast<std::int64_t>(bytes.size()) > kLargestLog) return false;
  }
  return true;
}
