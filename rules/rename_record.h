// The intent record of a stand-in rename step (POSIX): where the file
// system has no rename that refuses to replace, a rename is made of two
// system calls, and a kill between them must leave what the next start can
// settle. The record says which step was under way; this file holds its
// bytes and the one decision over what the next start finds. Plain C++, no
// system header: the POSIX body makes the calls.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/names.h"  // kRenameRecordName: the record's name, the same on the disk (ASCII)

// The two ways that stand in for the system's no-replace rename.
enum class StandInWay {
  kReservation,  // exclusive create of `to`, then rename onto it
  kLink,         // link `from` to `to`, then unlink `from`
};

// True when `name` (a disk name) may be named in a record: a plain name
// (no '/', no byte 0x00 to 0x1F or 0x7F, not "." or "..") that ends with
// ".mid" or "._mlt_", ASCII letters compared without regard to case. Every
// name the programs rename is such a name; the log, the record and every
// other file of the folder are not.
bool RecordableName(std::string_view name);

// The record of one step, or empty when a name is not recordable.
std::string RenameRecordText(StandInWay way, std::string_view from, std::string_view to);

// A record as read back. Returns false when `text` is no whole record with
// recordable names (a kill cut it, or it is no record of ours).
struct RenameRecord {
  StandInWay way = StandInWay::kReservation;
  std::string from;  // the step's old disk name
  std::string to;    // the step's new disk name
};
bool ReadRenameRecord(std::string_view text, RenameRecord& record);

// True when `text`, whole or cut by a kill, begins as a record does: only
// such a file is deleted as a leftover.
bool LooksLikeRenameRecord(std::string_view text);

// What the next start finds at the step's new name.
enum class AtTarget {
  kNothing,  // no entry
  kOurs,     // what the step made there: the reservation (an empty regular
             // file with one link, made after the record) or, on the link
             // way, a second name of the file at `from`
  kOther,    // anything else
};

// What the next start does with a step that a kill interrupted.
enum class Settle {
  kDropRecord,              // nothing to take back or forward: delete the record
  kRemoveTargetThenRecord,  // take the step back: delete the new name, then the record
};

// The decision: the step's middle state (the old name present and our new
// entry beside it) is taken back; every other state is a step not begun,
// one already taken back, or one finished, and only the record goes.
Settle SettleStep(bool from_present, AtTarget target);
