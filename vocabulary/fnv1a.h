// FNV-1a, 64 bits: the run log's stamp (finish_log.h) and the name index's
// hash (name_index.h). Plain C++, no system header.
#pragma once

#include <cstdint>

constexpr std::uint64_t kFnv1aBasis = 0xcbf29ce484222325u;  // the offset basis: the hash of no byte

// The hash after one more byte.
constexpr std::uint64_t Fnv1a(std::uint64_t hash, unsigned char byte) {
  return (hash ^ byte) * 0x100000001b3u;  // FNV's 64-bit prime
}
