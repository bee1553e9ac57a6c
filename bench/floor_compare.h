// The floors' byte-for-byte comparison, as the programs tell a copy: the
// sizes first, then blocks of 64 KiB; a file that cannot be opened is no
// copy. Each floor opens the two files as its program opens them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// `open(disk, st)` opens a file for reading and gives its status; -1 when
// it cannot.
template <typename Open>
bool SameBytes(const char* a, const char* b, Open open) {
  static unsigned char first[1 << 16], second[1 << 16];
  struct stat sa, sb;
  int fa = open(a, sa);
  if (fa < 0) return false;
  int fb = open(b, sb);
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
