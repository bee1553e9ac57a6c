// The walking order and the skip rules that both bodies of FindFolders
// share (walk_system.h): the folders found in one listing, by their shown
// names' bytes, each either skipped with its reason or visited.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "walk/walk_system.h"

// A folder found in a listing, before it is looked at. `Name` is the
// system's form of its name (UTF-8 bytes on Linux, UTF-16 on Windows).
template <typename Name>
struct FoundFolder {
  std::string shown_name;     // code page 1251, '?' for what it cannot hold
  Name name;
  bool exact = false;         // `shown_name` is the name, byte for byte, with no control byte
  bool link = false;          // a link (on Windows any reparse point): never followed
  bool other_volume = false;  // a mount point: never crossed
};

// Goes through the folders found in the folder shown as `shown`, in the
// order of their shown names' bytes: a folder the walk cannot hold or may
// not enter goes to `skipped`, each other one to `visit(found, its shown
// path)`. `separator` is the system's ('/' or '\\').
template <typename Name, typename Visit>
void WalkBelow(std::vector<FoundFolder<Name>>& found, const std::string& shown, char separator,
               std::vector<SkippedFolder>& skipped, Visit visit) {
  std::sort(found.begin(), found.end(), [](const FoundFolder<Name>& a, const FoundFolder<Name>& b) {
    return a.shown_name != b.shown_name ? a.shown_name < b.shown_name : a.name < b.name;
  });
  for (const FoundFolder<Name>& folder : found) {
    std::string path = shown == "." ? folder.shown_name : shown + separator + folder.shown_name;
    if (!folder.exact) {
      skipped.push_back({path, SkipReason::kName});
    } else if (folder.link) {
      skipped.push_back({path, SkipReason::kLink});
    } else if (folder.other_volume) {
      skipped.push_back({path, SkipReason::kVolume});
    } else {
      visit(folder, path);
    }
  }
}
