// The undo's plan: which files the last run renamed, from which name to
// which, as the run's log tells it. Pure logic over the log's bytes; the
// names are views into them.
//
// A file of the run has up to three names: its original name (before the
// queueing pass), its queued name (the original + "._mlt_", or the name of a
// file that an earlier run left queued) and its target (the name the
// renaming pass gave it). The undo takes every file back from its target to
// its queued name first, then from its queued name to its original.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/name_fold.h"
#include "vocabulary/name_index.h"

struct UndoFile {
  std::string_view original;  // empty: queued before the run, it goes back to its queued name
  std::string_view queued;    // as the renaming pass wrote it; empty: the original + "._mlt_"
  std::string_view target;    // empty: the run did not rename it after its tags
  int queue_line = 0;         // the line of its queueing; 0: none
  int rename_line = 0;        // the line of its renaming; 0: none
  bool blocked = false;       // its renaming line was refused: the file stays where it is
  bool by_finish = false;     // its target was given by melotrim-finish (`rename_line` is a line of its log)
  // melotrim-finish took the file from its target back to its queued name
  // (a «возвращается в очередь» line), so that the file whose name the
  // target was before the run gets it back:
  bool requeued = false;
  std::string_view after;     // the name the finish then gave it (empty: none); its line is `after_line`
  int after_line = 0;
  bool given_back = false;    // the finish then gave the target to another file (the one whose original
                              // it is, or one with a step of its own to it: `target_given_again`)
  bool target_given_again = false;  // a finish step to a target of the run whose holder went back to the queue
};

// A line of the run's log that gives no step, and why: the undo writes
// "Строка N: <why>, пропущена" for it.
enum class SkipReason {
  kUnreadable,  // cut short, a CR or LF of its own, an unknown text, a text out of its place
  kRefused,     // a name that is not a plain name of this folder, or not one the run makes
  kRepeated,    // a file or a name that an earlier line already gave
  kDirectory,   // the name the step starts from stands for a directory when the step comes to it
                // (the executor finds this one; the plan gives the others)
};

// Lines that give no step: `line` and the `count` - 1 lines after it, all
// for one reason. A run of such lines is one note, so that a log of
// garbage takes no memory per line.
struct LineNote {
  int line;
  SkipReason reason;
  int count = 1;
};

struct UndoPlan {
  NameFold fold;                            // how names compare (the platform's NameLookups)
  std::vector<UndoFile> files;              // queued files in line order, then files queued before the run
  std::vector<std::uint32_t> renamed;       // files with a target, in the order of their renaming lines
  NameIndex by_original;                    // files with an original, found by it
  NameIndex by_target;                      // files with a target, found by it
  std::vector<LineNote> notes;              // in line order, runs of lines joined
  std::vector<int> finish_refused;          // lines of the finish's log whose names the undo may not touch

  // The file whose original name is `name` (compared as the platform
  // compares names), or nullptr.
  const UndoFile* FileWithOriginal(std::string_view name) const;
  // The file whose target is `name` (compared so), or nullptr.
  const UndoFile* FileWithTarget(std::string_view name) const;
};

// Whether a name is a plain name of an entry in the working directory (the
// platform's IsPlainName; tests give their own).
using NameTest = bool (*)(std::string_view name);

// Makes the plan from a whole log that starts with the header line
// (ReadLogStart gives kUsable). Every name is checked with `plain_name`, and
// a name the programs keep for their own files is refused as well;
// names compare through `fold`, so that two lines that name one entry in
// different letter case repeat each other where the platform ignores case.
UndoPlan MakePlan(std::string_view log, NameTest plain_name, const NameFold& fold);
// The plan's names are views into the log: a log that dies with the call
// would leave them pointing nowhere.
UndoPlan MakePlan(std::string&& log, NameTest plain_name, const NameFold& fold) = delete;

// Adds the renamings of melotrim-finish's log (vocabulary/finish_log.h),
// whose stamp names the run's log of the plan, as the targets of the files
// the run left queued (or of files queued before it). A renaming that a
// "не переименован" line follows gave no step; of several renamings from
// one queued name, or to one name, the last stands (a finish started again
// after an undo). A renaming that would give a file a second target, or
// give a target the run gave, gives no step; nor does one whose names are
// not plain names of this folder, or are names the programs keep
// (IsKeptName): its line goes to `finish_refused`, in line order. Finish
// steps come first in `renamed`: the finish came after the run.
//
// A «возвращается в очередь» line marks the file the run renamed to its
// first name as `requeued`; a later renaming from that file's queued name
// gives it `after` (its `target` stays the run's), and a renaming that
// gives its target to another file marks it `given_back`: a step of its
// own for that file (`target_given_again`), unless its original is that
// name. Returns the number of steps added.
int AddFinishSteps(UndoPlan& plan, std::string_view finish_log, NameTest plain_name);
int AddFinishSteps(UndoPlan& plan, std::string&& finish_log, NameTest plain_name) = delete;

// The file's queued name, into `name` (which keeps its capacity).
void QueuedName(const UndoFile& file, std::string& name);
