// The floors' output: bytes gathered in blocks of 256, as the programs'
// channels write them, and written with one call a block. A failed or short
// write ends the floor as a failed write ends a program.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vocabulary/failure_codes.h"

struct Out {
  int fd;
  int held = 0;
  char buffer[256] = {};
};

inline void Flush(Out& out) {
  if (out.held > 0 && write(out.fd, out.buffer, out.held) != out.held) _exit(kFailureStatus);
  out.held = 0;
}

inline void Put(Out& out, std::string_view bytes) {
  while (!bytes.empty()) {
    if (out.held == 256) Flush(out);
    std::size_t take = std::min<std::size_t>(bytes.size(), 256 - out.held);
    std::memcpy(out.buffer + out.held, bytes.data(), take);
    out.held += static_cast<int>(take);
    bytes.remove_prefix(take);
  }
}
