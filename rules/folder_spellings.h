// The real spellings of the entries of a folder that finds names without
// regard to letter case (an NTFS or exFAT disk through FUSE on Linux): what
// one listing gave, kept up to date as the undo renames, so that the undo
// knows how each entry is spelled without listing the folder at each step.
// Pure logic, no system header; the POSIX body fills it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vocabulary/name_fold.h"

class FolderSpellings {
 public:
  // Starts over with the listed names, which stand for one entry when their
  // bytes mapped through `fold` are equal (the first listed is kept).
  void Start(const NameFold& fold, const std::vector<std::string>& names);

  // The real spelling of the entry that `name` finds, or nullptr when none
  // is known.
  const std::string* Find(std::string_view name) const;

  // The entry that `from` found is now named `to`, spelled as `to` is.
  void Renamed(std::string_view from, std::string_view to);

 private:
  NameFold fold_;
  std::unordered_map<std::string, std::string> by_key_;  // folded name -> real spelling
};
