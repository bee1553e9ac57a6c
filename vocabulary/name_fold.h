// How a folder compares names: two names stand for the same entry when their
// bytes, each mapped through the fold's table, are equal. The one shape of
// a fold that the programs use: the code page 1251 case fold, the identity
// of a folder that tells case apart, and the fold a Windows body reads from
// the system. Plain C++, no system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

struct NameFold {
  unsigned char table[256] = {};

  constexpr unsigned char operator[](unsigned char byte) const { return table[byte]; }

  // Every byte is itself: a folder that tells letter case apart.
  static constexpr NameFold Identity() {
    NameFold fold;
    for (int b = 0; b < 256; ++b) fold.table[b] = static_cast<unsigned char>(b);
    return fold;
  }

  constexpr bool Same(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = CommonStart(a, b); i < a.size(); ++i) {
      if (table[static_cast<unsigned char>(a[i])] != table[static_cast<unsigned char>(b[i])]) return false;
    }
    return true;
  }

  // How many of the first bytes of `a` and `b` (of one size) are equal as
  // they stand (and so fold alike), counted eight at a time: names of one
  // folder often share a long start.
  static constexpr std::size_t CommonStart(std::string_view a, std::string_view b) {
    std::size_t n = a.size();
    std::size_t i = 0;
    if (!std::is_constant_evaluated()) {
      for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
      }
    }
    return i;
  }

  // The name with every byte mapped: equal keys, the same entry.
  std::string Key(std::string_view name) const {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return key;
  }
};
