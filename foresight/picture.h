// melotrim-preview's picture of the working directory: the folder's
// entries in memory, built from one real read-only look (platform/look.h),
// behind the folder's calls of platform/native.h. picture.cpp defines those
// calls over it, linked in place of the platform's folder part, so that the
// passes' own code runs over the picture and renames only in it. Each call
// is written down in the trace, from which the preview's lines come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/look.h"
#include "platform/services.h"
#include "rules/system_name_rules.h"
#include "tags/scan_head.h"
#include "vocabulary/name_fold.h"
#include "vocabulary/name_index.h"

// An entry of the picture. Its index is its place in the look's listing,
// and stays its own through renames.
struct PictureEntry {
  std::string name;          // its name now, as the passes spell it
  std::string original;      // its name in the real folder, where its bytes are read
  EntryKind kind = EntryKind::kNone;
  bool plain = false;        // the listing's verdict: may stand for a file
  bool made_by_run = false;  // its name now was given by a rename of this run
  bool indexed = false;      // its name finds it (no entry listed before it has the same name, as the folder compares)
  unsigned char met = 0;     // what the passes' listings and existence tests met of it (Met)
};

// Which program's pass made a call.
enum class Phase : unsigned char { kStart, kQueueing, kRenaming, kFinish };

// What each pass's listing and existence test met of an entry, kept on
// the entry (PictureEntry::met) rather than in the trace: two calls a file
// in each pass, of which a prediction needs only the answers.
enum Met : unsigned char {
  kQueueListed = 1,    // the queueing pass's listing gave it
  kQueueExists = 2,    // the queueing pass's last existence test of it answered yes
  kRenameListed = 4,   // the same in the renaming pass
  kRenameExists = 8,
};
void NoteListed(PictureEntry& entry, Phase phase);
void NoteExists(PictureEntry& entry, Phase phase, bool exists);

enum class Call : unsigned char {
  kLogCreate,  // `code`: what the log's creation answered
  kHeadOpen,   // the open and read of `entry`'s head: `head`, `code`, and the scan of what was read
  kRename,     // `entry` to `name`: `ok`, or taken by `other`, or refused by the system (`refusal`)
  kTakenAway,  // `entry`, the leftover of a stand-in rename step a kill interrupted, taken away at the start
};

// 24 bytes (28 where bit fields of different types take units of their
// own, as in the Windows builds): a run of 100,000 files leaves some
// 300,000 of them.
struct TraceEvent {
  Phase phase = Phase::kStart;
  Call call = Call::kLogCreate;
  bool other_made_by_run : 1 = false;  // kRename: `other` holds the new name under a name this run had given it
  bool ok : 1 = false;
  bool name_made : 1 = false;  // kHeadOpen: the scan's verdict
  bool log_held : 1 = false;   // kLogCreate: refused because another program holds the log
  HeadLook head : 4 = HeadLook::kRead;
  NameRefusal refusal : 4 = NameRefusal::kNone;
  int entry = -1;            // the entry of the call; -1: no entry has the name
  int other = -1;            // kRename: the entry that held the new name
  IoResult code = 0;
  // kRename: the new name; kHeadOpen with `name_made`: the scan's target
  // name. Its bytes are kept in the picture's `names` (TraceName).
  std::uint32_t name_at = 0;
  std::uint16_t name_size = 0;
  std::uint16_t head_count = 0;  // kHeadOpen: the bytes read
};
static_assert(sizeof(TraceEvent) <= 28);

// The handle of the head the passes' open read: below kDiscardHandle, so
// that no real handle or channel value is it.
constexpr NativeHandle kHeadHandle = -3;

// The head open now: its bytes (the picture's head) and where the next
// read starts.
struct PictureRead {
  std::string_view data;
  std::int64_t at = 0;
  bool open = false;
};

// What the comparisons of files found, kept so that no two files are read
// and compared twice: the preview asks about the same files for the run's
// copies, in the finish's pass and for the finish's forecast. Byte-for-byte
// sameness goes from file to file, so the files found the same form
// classes (each node's parent, up to its class's root), and two classes
// once found to differ differ in every pair of their files. Keyed by the
// files' real names (originals); only files ever compared are kept.
struct ComparedFiles {
  std::unordered_map<std::string, int> node;  // an original -> its node
  std::vector<int> parent;                    // by node: the node above it (itself: a class's root)
  std::vector<std::vector<int>> differs;      // by root: nodes of classes found to differ from its class
};

struct Picture {
  std::vector<PictureEntry> entries;
  NameIndex at;                             // each entry's name now -> the entry (indexed entries only)
  NameFold fold = NameFold::Identity();     // how the folder compares names
  Phase phase = Phase::kStart;              // set by the preview before each program's pass
  std::string interrupted;                  // the entry a start takes away first (LookAtInterruptedRename)
  std::vector<TraceEvent> trace;            // every call, in order
  std::string names;                        // the trace's names, one after another
  std::uint32_t last_kept = 0;              // where the last name kept in `names` starts
  unsigned char head[kHeadSize];            // the head of the file open now
  int head_count = 0;
  ScanResult scan;                          // kept between calls so that scanning does not allocate
  PictureRead head_read;                    // the head open now, as HeadRead gives it
  ComparedFiles compared;                   // every comparison's verdict (SameFiles)
  // The last entry found by a name (or given by the listing) and its name,
  // a view of the entry's own; forgotten at each rename.
  mutable std::string_view last_name;
  mutable int last_entry = -2;

  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  // The calls of platform/native.h act on no picture once this one ends.
  ~Picture();
};

// Builds the picture from the look, whose names it takes, and makes it the
// folder the calls of platform/native.h act on, until the picture ends.
// One picture at a time.
void StartPicture(Picture& picture, std::vector<LookedEntry>&& looked);

// The run's passes tell the picture which of them calls (RunBothPasses's
// PassStart): 1 the queueing pass, 2 the renaming pass.
void PicturePassStarts(int pass);

// A head that cannot be read ends a real run with the failure report at
// the first such file the folder lists, and which one that is depends on
// the folder's order. The picture goes past each: the trace keeps what the
// open found, and the pass is given an empty head (a file without tags),
// so that the trace holds every file's fate as if the run reached it.

// The entry that `name` finds in the picture now, or -1.
int EntryAt(const Picture& picture, std::string_view name);

// An entry's name now, as the picture's index asks for it.
struct NameNow {
  const Picture* picture;
  std::string_view operator()(int entry) const { return picture->entries[static_cast<std::size_t>(entry)].name; }
};

// Whether the files at the real names `a` and `b` hold the same bytes
// (LookSameContents), each pair's verdict read from what earlier
// comparisons found where they tell it: one comparison per pair of classes.
bool SameFiles(Picture& picture, const std::string& a, const std::string& b);

// The same for the files at the names `a` and `b` as they stand in the
// picture now (after the run's renames): no file at either name (a folder,
// a special entry, none) is no copy.
bool SameFilesNow(Picture& picture, const std::string& a, const std::string& b);

// The picture the calls of platform/native.h act on now (none: null).
Picture*& PictureInUse();

// The name a trace event holds (TraceEvent::name_at).
inline std::string_view TraceName(const Picture& picture, const TraceEvent& event) {
  return std::string_view(picture.names).substr(event.name_at, event.name_size);
}
