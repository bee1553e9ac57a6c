// The folder's calls of platform/native.h over melotrim-preview's picture
// (picture.h), linked in place of the platform's folder part. Nothing here
// changes the real folder: heads and contents are read through the look
// (platform/look.h); renames happen in the picture alone.
#include "foresight/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/native.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

namespace {

Picture*& the_picture = PictureInUse();  // the picture the calls act on (StartPicture)

void Trace(TraceEvent event) {
  event.phase = the_picture->phase;
  the_picture->trace.push_back(event);
}

// Keeps `name` for a trace event.
void KeepName(TraceEvent& event, std::string_view name) {
  event.name_at = static_cast<std::uint32_t>(the_picture->names.size());
  event.name_size = static_cast<std::uint16_t>(name.size());
  the_picture->names.append(name);
}

}  // namespace

void StartPicture(Picture& picture, std::vector<LookedEntry>&& looked) {
  picture.fold = LookNameFold(looked);
  picture.entries.reserve(looked.size());
  picture.at = NameIndex(picture.fold);
  picture.at.Reserve(looked.size());
  // Room for the calls at once (up to seven a file in the two passes, four
  // in the finish): pages never reached are never touched, and the trace is
  // not copied as it grows.
  picture.trace.reserve(looked.size() * 11 + 16);
  picture.names.reserve(looked.size() * 128);  // two names a file, as the trace's events keep them
  for (LookedEntry& entry : looked) {
    int i = static_cast<int>(picture.entries.size());
    std::string name = entry.name;
    picture.entries.push_back({std::move(name), std::move(entry.name), entry.kind, entry.plain, false, false});
    // Where two entries have one name (as the folder compares), the name
    // finds the one listed first.
    picture.entries.back().indexed = picture.at.Add(i, picture.entries.back().name, NameNow{&picture});
  }
  the_picture = &picture;
}

void PicturePassStarts(int pass) { the_picture->phase = pass == 1 ? Phase::kQueueing : Phase::kRenaming; }

// ---- The listing ----

bool NativeListFirst(DirListing& listing, std::string& name, bool& plain) {
  // The picture lists in the look's order. Which order the folder will
  // give is not known in advance (hash order on ext4, slots on FAT and
  // exFAT that renames reshuffle; NTFS's name order could be, but telling
  // NTFS apart with GetVolumeInformationA makes Wine write to standard
  // error), so the preview names every file that may get a claimed name.
  listing.native = 0;  // the entry the listing looks at next
  if (NativeListNext(listing, name, plain)) return true;
  NativeListClose(listing);
  return false;
}

bool NativeListNext(DirListing& listing, std::string& name, bool& plain) {
  Picture& p = *the_picture;
  // An entry renamed while the listing runs keeps its place; no pass gives
  // a name with the suffix it lists.
  while (listing.native < static_cast<NativeHandle>(p.entries.size())) {
    int i = static_cast<int>(listing.native++);
    const PictureEntry& entry = p.entries[static_cast<std::size_t>(i)];
    if (!EndsWithIgnoringCase(entry.name, listing.suffix)) continue;
    name = entry.name;
    plain = entry.plain;
    TraceEvent event;
    event.call = Call::kListed;
    event.entry = i;
    Trace(std::move(event));
    return true;
  }
  return false;
}

void NativeListClose(DirListing& listing) { listing.native = kNoHandle; }

// ---- Single entries ----

bool NativeFileExists(const std::string& name) {
  int i = EntryAt(*the_picture, name);
  TraceEvent event;
  event.call = Call::kExists;
  event.entry = i;
  event.ok = i >= 0 && the_picture->entries[i].kind == EntryKind::kFile;
  Trace(event);
  return event.ok;
}

bool NativeRenameNoReplace(const std::string& from, const std::string& to) {
  Picture& p = *the_picture;
  TraceEvent event;
  event.call = Call::kRename;
  event.entry = EntryAt(p, from);
  KeepName(event, to);
  event.refusal = LookNameRefusal(to);
  if (event.refusal == NameRefusal::kNone) event.refusal = LookNameRefusal(from);
  if (event.refusal == NameRefusal::kNone && event.entry >= 0) {
    event.other = EntryAt(p, to);
    if (event.other >= 0) {
      event.other_made_by_run = p.entries[event.other].made_by_run;
    } else {
      PictureEntry& entry = p.entries[event.entry];
      // The entry found at `from` is found at `to`.
      p.at.Remove(entry.name, NameNow{&p});
      p.last_entry = -2;
      entry.name = to;
      p.at.Add(event.entry, to, NameNow{&p});
      entry.made_by_run = true;
      event.ok = true;
    }
  }
  bool ok = event.ok;
  Trace(std::move(event));
  return ok;
}

// The start's settling of a stand-in step that a kill interrupted: the
// step's leftover, which the look found, leaves the picture.
void NativeSettleInterruptedRename() {
  Picture& p = *the_picture;
  if (p.interrupted.empty()) return;
  TraceEvent event;
  event.call = Call::kTakenAway;
  event.entry = EntryAt(p, p.interrupted);
  if (event.entry >= 0) {
    PictureEntry& entry = p.entries[static_cast<std::size_t>(event.entry)];
    p.at.Remove(entry.name, NameNow{&p});
    p.last_entry = -2;
    entry.name.clear();  // no listing meets it, no name finds it
    entry.kind = EntryKind::kNone;
    Trace(event);
  }
  p.interrupted.clear();
}

IoResult NativeHeadOpen(OpenedFile& file, const std::string& name) {
  Picture& p = *the_picture;
  TraceEvent event;
  event.call = Call::kHeadOpen;
  event.entry = EntryAt(p, name);
  if (event.entry < 0) {
    event.head = HeadLook::kUnreadable;
    event.code = kFileNotFound;
  } else {
    event.head = LookAtHead(p.entries[event.entry].original, p.head, kHeadSize, p.head_count, event.code);
  }
  if (event.code == 0) {
    // What the renaming pass will make of the head: the same scan.
    ScanHead(p.head, p.head_count, p.scan);
    event.head_count = static_cast<std::uint16_t>(p.head_count);
    event.name_made = p.scan.name_made;
    if (p.scan.name_made) KeepName(event, p.scan.target_name);
    p.head_read.data = std::string_view(reinterpret_cast<const char*>(p.head), static_cast<std::size_t>(p.head_count));
    p.head_read.at = 0;
    p.head_read.open = true;
    file.handle = kHeadHandle;
    file.size = p.head_count;
  }
  IoResult code = event.code;
  Trace(std::move(event));
  if (code != 0 && p.phase == Phase::kRenaming) {
    // Past the file that would end the run (picture.h): an empty head.
    p.head_read.data = {};
    p.head_read.at = 0;
    p.head_read.open = true;
    file.handle = kHeadHandle;
    file.size = 0;
    return 0;
  }
  return code;
}

namespace {

// The file a handle of the picture reads: the head that the open read, or
// a file that a read-only open took whole.
PictureRead& ReadOf(NativeHandle handle) {
  Picture& p = *the_picture;
  return handle == kHeadHandle ? p.head_read : p.reads[static_cast<std::size_t>(kFirstReadHandle - handle)];
}

}  // namespace

IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  PictureRead& read = ReadOf(file.handle);
  // From where the last read of the file ended.
  std::int64_t left = static_cast<std::int64_t>(read.data.size()) - read.at;
  int take = static_cast<int>(std::min<std::int64_t>(size - count, left));
  if (take > 0) {
    std::memcpy(buffer + count, read.data.data() + read.at, static_cast<std::size_t>(take));
    count += take;
    read.at += take;
  }
  return 0;
}

bool NativeClose(NativeHandle handle) {
  if (handle == kHeadHandle || (handle <= kFirstReadHandle && handle > kFirstReadHandle - kPictureReads)) {
    PictureRead& read = ReadOf(handle);
    read.bytes.clear();
    read.data = {};
    read.at = 0;
    read.open = false;
  }
  return true;  // the run's log on kDiscardHandle: nothing was written
}

// ---- The log ----

IoResult NativeLogOpen(const char* name, bool empty, NativeHandle& handle) {
  // melotrim-finish's own log, appended to, is opened by its run sequence,
  // which no prediction runs: the finish's pass writes to the channel its
  // caller opened.
  if (!empty) return kAccessDenied;
  TraceEvent event;
  event.call = Call::kLogCreate;
  bool held = false;
  event.code = LookAtLog(name, held);
  event.log_held = held;
  if (event.code == 0) handle = kDiscardHandle;  // the run's log lines are dropped: no log is made
  IoResult code = event.code;
  Trace(std::move(event));
  return code;
}

// ---- What melotrim-finish asks besides the passes' calls ----

// The finish reads two files whole to tell a byte-for-byte copy: each open
// takes its file whole into one of the picture's two reads (through the
// look), and the finish's reads come from there.
ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure) {
  Picture& p = *the_picture;
  int i = EntryAt(p, name);
  if (i < 0) return ReadOpenOutcome::kMissing;
  const PictureEntry& entry = p.entries[static_cast<std::size_t>(i)];
  switch (entry.kind) {
    case EntryKind::kNone: return ReadOpenOutcome::kMissing;
    case EntryKind::kDirectory: return ReadOpenOutcome::kDirectory;
    case EntryKind::kSpecial: return ReadOpenOutcome::kNotAFile;
    case EntryKind::kFile: break;
  }
  for (int slot = 0; slot < kPictureReads; ++slot) {
    PictureRead& read = p.reads[static_cast<std::size_t>(slot)];
    if (read.open) continue;
    if (!LookContents(entry.original, read.bytes)) {
      read.bytes.clear();
      failure = kAccessDenied;
      return ReadOpenOutcome::kFailed;
    }
    read.data = read.bytes;
    read.open = true;
    read.at = 0;
    file.handle = kFirstReadHandle - slot;
    file.size = static_cast<std::int64_t>(read.bytes.size());
    return ReadOpenOutcome::kOpened;
  }
  failure = kTooManyOpenFiles;  // the finish holds two at a time
  return ReadOpenOutcome::kFailed;
}

NameLookups NativeStartNameLookups() {
  NameLookups lookups;
  lookups.fold = the_picture->fold;
  return lookups;
}

NameStand NativeStandAt(const NameLookups&, const std::string& name) {
  const Picture& p = *the_picture;
  int i = EntryAt(p, name);
  if (i < 0) return {};
  const PictureEntry& entry = p.entries[static_cast<std::size_t>(i)];
  return {entry.kind, entry.name == name};
}

