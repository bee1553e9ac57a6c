// The look before the walk's first Enter: what melotrim and then
// melotrim-finish would do in one folder, as melotrim-preview foresees it,
// computed in this process by the preview's own code (foresight/: its
// record of outcomes, not its printed text).
//
// The walk makes the folder the working directory, calls
// LookAtWorkingFolder once, and goes back to where it started. The call
// changes nothing in the folder and writes nothing to any channel; what it
// holds of the folder is gone when it returns, so that the walk's memory
// grows with its largest folder, not with the tree.
#pragma once

#include <array>

#include "walk/child_lines.h"

struct FolderLook {
  bool known = false;                // false: no look was taken; every field below is 0
  bool run_ends_in_report = false;   // the run would end with the failure report (a held or read-only
                                     // file, a log it cannot create): nothing below counts then
  long long named_by_run = 0;        // files melotrim would name after their tags
  // Files the run leaves queued that melotrim-finish would name, and of
  // those the byte-for-byte copies of the file at the plain name: where the
  // folder's listing order decides, the least and the most over every order.
  long long finish_low = 0, named_by_finish = 0;
  long long copies_low = 0, copies = 0;
  long long left = 0;                // files both would leave queued
  std::array<long long, static_cast<int>(LeftWhy::kCount)> left_why{};  // those, by the finish's reason

  // Adds another folder's numbers (the totals); a total's
  // `run_ends_in_report` stays as it is.
  void Add(const FolderLook& other);
};

// The look at the working directory. Cannot fail: where memory runs out
// for a folder's picture, the look gives `known == false`.
FolderLook LookAtWorkingFolder();
