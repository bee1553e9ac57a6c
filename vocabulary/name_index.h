// Finding items by name as a folder compares names (NameFold), with no key
// string made or kept: the names stay with the caller's items, and `name_of`
// gives an item's name. Open addressing with linear probing over FNV-1a of
// the names' folded bytes; a slot holds the hash's upper half (which also
// gives the slot where the probe starts) and the item's number + 1 (0: the
// slot is empty). A hit is confirmed against the item's own name. Plain C++,
// no system header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vocabulary/fnv1a.h"
#include "vocabulary/name_fold.h"

class NameIndex {
 public:
  // An empty index over names compared through `fold`.
  explicit NameIndex(const NameFold& fold = NameFold::Identity()) : fold_(fold) {}

  // Takes every item away, keeping the room.
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
  }

  // Room for `items` names at once, so that adding them moves nothing.
  void Reserve(std::size_t items) {
    if (items * 2 > slots_.size()) Grow(items * 2);
  }

  // The hash of `name` as the index takes it, for the calls below that take
  // it given, so that a caller asking for one name twice hashes it once.
  std::uint32_t Hash(std::string_view name) const {
    std::uint64_t hash = kFnv1aBasis;
    for (char c : name) hash = Fnv1a(hash, fold_[static_cast<unsigned char>(c)]);
    return static_cast<std::uint32_t>(hash >> 32) ^ static_cast<std::uint32_t>(hash);
  }

  // Asks the processor to bring in the slot where the search for the name
  // of `hash` starts, so that searches for two names wait for memory once.
  void Prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
  }

  // The item whose name is `name`, or -1.
  template <typename NameOf>
  int Find(std::string_view name, NameOf name_of) const {
    return Find(name, Hash(name), name_of);
  }
  template <typename NameOf>
  int Find(std::string_view name, std::uint32_t hash, NameOf name_of) const {
    if (slots_.empty()) return -1;
    return ItemOf(slots_[Probe(name, hash, name_of)]);
  }

  // Adds `item` under `name`; false (and nothing added) when an item of the
  // same name is there.
  template <typename NameOf>
  bool Add(int item, std::string_view name, NameOf name_of) {
    return Add(item, name, Hash(name), name_of);
  }
  template <typename NameOf>
  bool Add(int item, std::string_view name, std::uint32_t hash, NameOf name_of) {
    if ((count_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
    std::size_t at = Probe(name, hash, name_of);
    if (slots_[at] != 0) return false;
    slots_[at] = (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint32_t>(item + 1);
    ++count_;
    return true;
  }

  // Takes away the item found under `name`, if any.
  template <typename NameOf>
  void Remove(std::string_view name, NameOf name_of) {
    Remove(name, Hash(name), name_of);
  }
  template <typename NameOf>
  void Remove(std::string_view name, std::uint32_t hash, NameOf name_of) {
    if (slots_.empty()) return;
    std::size_t hole = Probe(name, hash, name_of);
    if (slots_[hole] == 0) return;
    --count_;
    // Each later slot of the probe run moves up into the hole unless its
    // probe starts cyclically within (hole, i]: no tombstones.
    for (std::size_t i = (hole + 1) & mask_;; i = (i + 1) & mask_) {
      std::uint64_t slot = slots_[i];
      if (slot == 0) break;
      std::size_t home = (slot >> 32) & mask_;
      bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (stays) continue;
      slots_[hole] = slot;
      hole = i;
    }
    slots_[hole] = 0;
  }

 private:
  static int ItemOf(std::uint64_t slot) { return static_cast<int>(slot & 0xFFFFFFFFu) - 1; }

  // The slot holding `name`, or the empty slot where its probe ends.
  template <typename NameOf>
  std::size_t Probe(std::string_view name, std::uint32_t hash, NameOf name_of) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      std::uint64_t slot = slots_[i];
      if (slot == 0 || ((slot >> 32) == hash && fold_.Same(name_of(ItemOf(slot)), name))) return i;
    }
  }

  void Grow(std::size_t at_least) {
    std::size_t size = 16;
    while (size < at_least) size *= 2;
    std::vector<std::uint64_t> old(size, 0);
    old.swap(slots_);
    mask_ = size - 1;
    for (std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t i = (slot >> 32) & mask_;
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  NameFold fold_;
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

// Visits items 0 .. count - 1 in order, each with the hash of its name
// (name_of(i)) as `index` takes it: `visit(i, hash)`. Each name is hashed
// and its slot asked for a few items before its turn, so that a run of
// searches or adds over many names waits for memory a few at a time rather
// than once a name (the slots of a large index are rarely in the cache).
template <typename NameOf, typename Visit>
void ForEachHashed(const NameIndex& index, std::size_t count, NameOf name_of, Visit visit) {
  constexpr std::size_t kAhead = 8;
  std::uint32_t hashes[kAhead];
  for (std::size_t i = 0; i < count + kAhead; ++i) {
    // Item i - kAhead's hash is in the place item i's takes: visited first.
    if (i >= kAhead) visit(i - kAhead, hashes[(i - kAhead) % kAhead]);
    if (i < count) {
      hashes[i % kAhead] = index.Hash(name_of(i));
      index.Prefetch(hashes[i % kAhead]);
    }
  }
}
