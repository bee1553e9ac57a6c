// The names that reach the outside: the programs' files, the suffixes of the
// names they take up and give, and how a name is matched against a suffix.
// Shared by both programs; plain C++, no system header.
#pragma once

#include <string_view>

// The run's log, written by melotrim and read back by melotrim-undo.
constexpr char kLogName[] = "_mid_rename_log.txt";
// melotrim-undo's own log.
constexpr char kUndoLogName[] = "_mid_undo_log.txt";
// melotrim-finish's own log, which melotrim-undo reads too.
constexpr char kFinishLogName[] = "_mid_finish_log.txt";
// melotrim-all's log: the folders in the order walked, and its table;
// melotrim-all-undo reads it back.
constexpr char kWalkLogName[] = "_mid_walk_log.txt";
// The intent record of a stand-in rename step (rules/rename_record.h),
// which the POSIX body writes and the next start settles.
constexpr char kRenameRecordName[] = "_mid_rename_wip.txt";

// The suffix of the files the queueing pass takes up (listed as "*.mid").
constexpr char kMidSuffix[] = ".mid";
// The queue suffix, appended to a whole name: a.mid becomes a.mid._mlt_. The
// renaming pass takes up the names that end with it (listed as "*._mlt_").
constexpr char kQueueSuffix[] = "._mlt_";

// What stands between an entry's name and its outcome, on both channels.
constexpr std::string_view kSeparator = ": ";

// The listing's name test, the same on every platform: does `name` end with
// `suffix`, ASCII letters compared without regard to case (as the Windows
// pattern "*.mid" matches "A.MID")? Other bytes compare as they are.
constexpr bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(tail[i]);
    unsigned char b = static_cast<unsigned char>(suffix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Does `text` end with exactly the bytes of `end`?
constexpr bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The names the programs keep for themselves: each program opens its file
// by name, and a log's open empties what stands there. No rule that chooses
// a name for a user's file may give one of them.
constexpr std::string_view kKeptNames[] = {kLogName, kFinishLogName, kUndoLogName, kRenameRecordName,
                                             kWalkLogName};

// The name Windows makes of `name`: it cuts the dots and spaces at a name's
// end, so "_mid_undo_log.txt ." opens "_mid_undo_log.txt".
constexpr std::string_view WindowsCutName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// Whether `name` is, or comes to, a name the programs keep: compared as
// Windows compares names in every folder, after its cut of trailing dots
// and spaces and ASCII letters without regard to case, also where the
// folder itself tells case apart (the folder may be copied to Windows).
constexpr bool IsKeptName(std::string_view name) {
  std::string_view cut = WindowsCutName(name);
  for (std::string_view kept : kKeptNames) {
    if (cut.size() == kept.size() && EndsWithIgnoringCase(cut, kept)) return true;
  }
  return false;
}
