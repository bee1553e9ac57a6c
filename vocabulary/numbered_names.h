// The names melotrim-finish gives the files left queued, and how long a
// name may be: the numbering rule as one pure function, so that the finish
// and a preview of it ask the same rule. Plain C++, no system header.
//
// Names are code page 1251 bytes, as everywhere in the programs. A plain
// name that the folder holds already gets the first free number before its
// ".mid": "Artist - Title.mid", "Artist - Title (2).mid", "(3)", ... A name
// is never given that does not fit the platform's limits (NameLimits).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vocabulary/codepage.h"
#include "vocabulary/names.h"

// How a platform counts the length of a name.
enum class NameUnit : unsigned char {
  kUtf16,  // Windows (NTFS, FAT): UTF-16 units; every code page 1251 character is one
  kUtf8,   // Linux: the bytes of the UTF-8 disk name; a Cyrillic letter is two
};

// The limits a name must keep in the working folder.
struct NameLimits {
  NameUnit unit = NameUnit::kUtf8;
  int name_max = 255;     // units of one name
  int path_max = 0;       // units of the whole path, folder and name; 0: no such limit
  int folder_length = 0;  // units of the working folder's path with the separator after it
};

// Linux: 255 bytes of a name (NAME_MAX). The program hands the system names
// relative to the working folder, so no whole-path limit binds them.
constexpr NameLimits kLinuxNameLimits{NameUnit::kUtf8, 255, 0, 0};

// Windows: 255 UTF-16 units of a name; the ANSI calls take a whole path of
// at most MAX_PATH (260) units with its 0x00, so the folder's path and the
// name together hold at most 259.
constexpr NameLimits WindowsNameLimits(int folder_length) { return {NameUnit::kUtf16, 255, 259, folder_length}; }

// The length of a code page 1251 name in `unit`.
constexpr int NameLength(std::string_view name, NameUnit unit) {
  if (unit == NameUnit::kUtf16) return static_cast<int>(name.size());
  int length = 0;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    char32_t character = byte < 0x80 ? byte : kCp1251Upper[byte - 0x80];
    length += character < 0x80 ? 1 : character < 0x800 ? 2 : 3;
  }
  return length;
}

// Whether the name fits the limits.
constexpr bool NameFits(std::string_view name, const NameLimits& limits) {
  int length = NameLength(name, limits.unit);
  if (length > limits.name_max) return false;
  return limits.path_max == 0 || limits.folder_length + length <= limits.path_max;
}

// The name with the number `number` (2 or more): " (N)" goes before a final
// ".mid" (in any letter case), or at the end of a name without one.
inline std::string NumberedName(std::string_view name, int number) {
  std::size_t cut = EndsWithIgnoringCase(name, kMidSuffix) ? name.size() - (sizeof kMidSuffix - 1) : name.size();
  std::string numbered(name.substr(0, cut));
  numbered += " (";
  numbered += std::to_string(number);
  numbered += ")";
  numbered += name.substr(cut);
  return numbered;
}

// The name the finish gives a file, and where it comes from.
struct FinishName {
  std::string name;        // empty: no name fits
  int number = 0;          // 0: the plain name; else the number it bears
  bool from_tags = false;  // made from the tags; else from the name before the file was queued
};

// The highest number tried: a folder holds far fewer names.
constexpr int kLargestNumber = 1000000;

// Whether `name` is one of the names of the song `plain` (the name its tags
// give): 0 for `plain` itself, N for its numbered name with N (2 or more,
// as NumberedName writes it), -1 for any other name. `same(a, b)` says
// whether two names stand for one entry of the folder.
template <typename Same>
int SongNumber(std::string_view name, std::string_view plain, const Same& same) {
  if (plain.empty() || name.size() < plain.size()) return -1;
  if (same(name, plain)) return 0;
  // " (N)" stands where NumberedName puts it: before a final ".mid", or at
  // the end of a name without one.
  std::size_t cut = EndsWithIgnoringCase(plain, kMidSuffix) ? plain.size() - (sizeof kMidSuffix - 1) : plain.size();
  std::size_t tail = plain.size() - cut;
  if (name.size() < cut + tail + 4) return -1;
  std::string_view digits = name.substr(cut + 2, name.size() - cut - tail - 3);
  if (name.substr(cut, 2) != " (" || name[name.size() - tail - 1] != ')') return -1;
  if (digits.empty() || digits.size() > 7 || digits[0] == '0') return -1;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  if (number < 2 || number > kLargestNumber) return -1;
  return same(name, NumberedName(plain, number)) ? number : -1;
}

// The plain name when it fits and is free, else the plain name with the
// first free number from 2 that fits; empty when a numbered name no longer
// fits (a larger number only makes it longer). `taken(name)` says whether
// the name is taken (an entry of the folder, or a name not to be given).
template <typename Taken>
FinishName FirstFreeName(std::string_view plain, const NameLimits& limits, const Taken& taken) {
  if (plain.empty() || !NameFits(plain, limits)) return {};
  if (!taken(plain)) return {std::string(plain), 0, false};
  for (int number = 2; number <= kLargestNumber; ++number) {
    std::string numbered = NumberedName(plain, number);
    if (!NameFits(numbered, limits)) return {};
    if (!taken(numbered)) return {std::move(numbered), number, false};
  }
  return {};
}

// The numbering rule of the finish. `tags_name` is the name the file's tags
// give (empty when they give none, or one that Windows refuses), `original`
// the name it had before it was queued. The name from the tags comes first,
// numbered where it is taken; where it gives no free name that fits, the
// original name, numbered in the same way. Empty when neither gives one.
template <typename Taken>
FinishName ChooseFinishName(std::string_view tags_name, std::string_view original, const NameLimits& limits,
                            const Taken& taken) {
  FinishName choice = FirstFreeName(tags_name, limits, taken);
  if (!choice.name.empty()) {
    choice.from_tags = true;
    return choice;
  }
  return FirstFreeName(original, limits, taken);
}

// The name a queued file had before it was queued: the queued name without
// its queue suffixes (a name queued twice by hand loses both), so that the
// finish never gives a name that is queued again. Empty when nothing is left.
constexpr std::string_view NameBeforeQueue(std::string_view queued) {
  constexpr std::size_t suffix = sizeof kQueueSuffix - 1;
  while (queued.size() > suffix && EndsWithIgnoringCase(queued, kQueueSuffix)) queued.remove_suffix(suffix);
  return EndsWithIgnoringCase(queued, kQueueSuffix) ? std::string_view() : queued;
}
