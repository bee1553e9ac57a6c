// The two read loops of the programs, said once for every reader: a read
// until a buffer is full, and a comparison of two files block by block.
// Templates over the reader's one call, so that the POSIX body, the Win32
// body, the preview's look and the finish's pass (through the services)
// each bring only their call. Plain C++, no system header.
#pragma once

#include <cstring>

// Reads on into `buffer` after the `count` bytes already there until `size`
// are or the source ends: some file systems deliver less than asked before
// the end. `read_once(into, want, got)` makes one read of up to `want`
// bytes and returns 0 with `got` (0 at the end), or the failure to pass on.
// Returns 0, or that failure (`count` has what came before it).
template <typename Failure, typename ReadOnce>
Failure ReadUntilFull(ReadOnce read_once, unsigned char* buffer, int size, int& count) {
  while (count < size) {
    int got = 0;
    if (Failure failure = read_once(buffer + count, size - count, got)) return failure;
    if (got == 0) break;
    count += got;
  }
  return Failure{};
}

// Whether two files hold the same bytes, compared `block` bytes at a time
// from where each stands: `read_a(buffer, block, count)` and `read_b(...)`
// each fill a block as far as their file goes and return false when the
// read fails. Either failing: not the same. The caller compares the sizes
// first where it knows them.
template <typename ReadA, typename ReadB>
bool SameBlocks(ReadA read_a, ReadB read_b, unsigned char* a, unsigned char* b, int block) {
  for (;;) {
    int got_a = 0, got_b = 0;
    if (!read_a(a, block, got_a) || !read_b(b, block, got_b) || got_a != got_b) return false;
    if (std::memcmp(a, b, static_cast<std::size_t>(got_a)) != 0) return false;
    if (got_a < block) return true;  // both ended here
  }
}
