// The folder's calls of platform/native.h over melotrim-preview's picture
// (picture.h), linked in place of the platform's folder part. Nothing here
// changes the real folder: heads and contents are read through the look
// (platform/look.h); renames happen in the picture alone.
#include "foresight/picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/native.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

namespace {

Picture*& the_picture = PictureInUse();  // the picture the calls act on (StartPicture)

// The calls of melotrim-finish's pass leave no trace: the finish keeps
// its own record of what it decided (FinishOutcome).
bool Tracing() { return the_picture->phase != Phase::kFinish; }

void Trace(TraceEvent event) {
  if (!Tracing()) return;
  event.phase = the_picture->phase;
  the_picture->trace.push_back(event);
}

// Keeps `name` for a trace event. The renaming pass renames a file to the
// name its head's scan gave, kept just before: the rename's event shares
// those bytes.
void KeepName(TraceEvent& event, std::string_view name) {
  std::string& names = the_picture->names;
  std::uint32_t& last = the_picture->last_kept;
  if (names.size() - last != name.size() || std::string_view(names).substr(last) != name) {
    last = static_cast<std::uint32_t>(names.size());
    names.append(name);
  }
  event.name_at = last;
  event.name_size = static_cast<std::uint16_t>(name.size());
}

}  // namespace

void StartPicture(Picture& picture, std::vector<LookedEntry>&& looked) {
  picture.fold = LookNameFold(looked);
  picture.entries.reserve(looked.size());
  picture.at = NameIndex(picture.fold);
  picture.at.Reserve(looked.size());
  // Room for the calls at once (up to three a file in the two passes):
  // pages never reached are never touched, and the trace is not copied as
  // it grows.
  picture.trace.reserve(looked.size() * 3 + 16);
  picture.names.reserve(looked.size() * 64);  // a name a file, as the trace's events keep them
  ForEachHashed(picture.at, looked.size(), [&](std::size_t i) { return std::string_view(looked[i].name); },
                [&](std::size_t i, std::uint32_t hash) {
                  LookedEntry& entry = looked[i];
                  // Room for the queueing pass's suffix at once: its rename
                  // then moves no bytes to a larger block.
                  std::string name;
                  name.reserve(entry.name.size() + std::string_view(kQueueSuffix).size());
                  name = entry.name;
                  picture.entries.push_back({std::move(name), std::move(entry.name), entry.kind, entry.plain, false, false});
                  // Where two entries have one name (as the folder compares),
                  // the name finds the one listed first.
                  picture.entries.back().indexed =
                      picture.at.Add(static_cast<int>(i), picture.entries.back().name, hash, NameNow{&picture});
                });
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
    PictureEntry& entry = p.entries[static_cast<std::size_t>(i)];
    if (!EndsWithIgnoringCase(entry.name, listing.suffix)) continue;
    name = entry.name;
    plain = entry.plain;
    if (entry.indexed) {
      // The pass asks for the name it was given next (its test, its open,
      // its rename): found here without a search.
      p.last_name = entry.name;
      p.last_entry = i;
    }
    if (Tracing()) NoteListed(entry, p.phase);
    return true;
  }
  return false;
}

void NativeListClose(DirListing& listing) { listing.native = kNoHandle; }

// ---- Single entries ----

bool NativeFileExists(const std::string& name) {
  Picture& p = *the_picture;
  int i = EntryAt(p, name);
  if (i < 0) return false;
  PictureEntry& entry = p.entries[static_cast<std::size_t>(i)];
  bool exists = entry.kind == EntryKind::kFile;
  if (Tracing()) NoteExists(entry, p.phase, exists);
  return exists;
}

bool NativeRenameNoReplace(const std::string& from, const std::string& to) {
  Picture& p = *the_picture;
  // The search for the new name and the removal of the old one each wait
  // for a slot of the index: asked for together, they wait once.
  std::uint32_t to_hash = p.at.Hash(to);
  p.at.Prefetch(to_hash);
  TraceEvent event;
  event.call = Call::kRename;
  event.entry = EntryAt(p, from);
  std::uint32_t from_hash = 0;  // of the entry's name now, which the rename takes out of the index
  if (event.entry >= 0) {
    from_hash = p.at.Hash(p.entries[static_cast<std::size_t>(event.entry)].name);
    p.at.Prefetch(from_hash);
  }
  // A prediction reads the new name of the renaming pass's renames alone
  // (the queueing pass's is the old name and the suffix).
  if (p.phase == Phase::kRenaming) KeepName(event, to);
  event.refusal = LookNameRefusal(to);
  if (event.refusal == NameRefusal::kNone) event.refusal = LookNameRefusal(from);
  if (event.refusal == NameRefusal::kNone && event.entry >= 0) {
    event.other = p.at.Find(to, to_hash, NameNow{&p});
    if (event.other >= 0) {
      event.other_made_by_run = p.entries[event.other].made_by_run;
    } else {
      PictureEntry& entry = p.entries[event.entry];
      // The entry found at `from` is found at `to`.
      p.at.Remove(entry.name, from_hash, NameNow{&p});
      p.last_entry = -2;
      entry.name = to;
      p.at.Add(event.entry, to, to_hash, NameNow{&p});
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
    if (p.scan.name_made && Tracing()) KeepName(event, p.scan.target_name);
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

IoResult NativeHeadRead(OpenedFile&, unsigned char* buffer, int size, int& count) {
  PictureRead& read = the_picture->head_read;
  // From where the last read of the head ended.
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
  if (handle == kHeadHandle) the_picture->head_read = {};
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

// Nothing over the picture reads a file whole: melotrim-finish, the one
// reader, asks its comparisons of the picture (FinishOutput::same_bytes,
// SameFilesNow), which keeps what each found. An open for reading is
// refused, as of a file that cannot be read.
ReadOpenOutcome NativeReadOpen(OpenedFile&, const std::string&, IoResult& failure) {
  failure = kAccessDenied;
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


// ---- Comparisons of whole files ----

namespace {

int NodeOf(ComparedFiles& compared, const std::string& original) {
  auto [at, fresh] = compared.node.try_emplace(original, static_cast<int>(compared.parent.size()));
  if (fresh) {
    compared.parent.push_back(at->second);
    compared.differs.emplace_back();
  }
  return at->second;
}

int RootOf(ComparedFiles& compared, int node) {
  while (compared.parent[static_cast<std::size_t>(node)] != node) {
    int up = compared.parent[static_cast<std::size_t>(node)];
    compared.parent[static_cast<std::size_t>(node)] = compared.parent[static_cast<std::size_t>(up)];  // halves the path
    node = up;
  }
  return node;
}

}  // namespace

bool SameFiles(Picture& picture, const std::string& a, const std::string& b) {
  // A file is the same as itself only where it can be read: asked of the
  // look each time.
  if (a == b) return LookSameContents(a, b);
  ComparedFiles& compared = picture.compared;
  int ra = RootOf(compared, NodeOf(compared, a));
  int rb = RootOf(compared, NodeOf(compared, b));
  if (ra == rb) return true;
  for (int other : compared.differs[static_cast<std::size_t>(ra)]) {
    if (RootOf(compared, other) == rb) return false;
  }
  bool same = LookSameContents(a, b);
  if (same) {
    // One class: the smaller's differences join the other's.
    std::vector<int>& into = compared.differs[static_cast<std::size_t>(ra)];
    std::vector<int>& from = compared.differs[static_cast<std::size_t>(rb)];
    if (into.size() < from.size()) std::swap(into, from);
    into.insert(into.end(), from.begin(), from.end());
    std::vector<int>().swap(from);
    compared.parent[static_cast<std::size_t>(rb)] = ra;
  } else {
    compared.differs[static_cast<std::size_t>(ra)].push_back(rb);
    compared.differs[static_cast<std::size_t>(rb)].push_back(ra);
  }
  return same;
}

bool SameFilesNow(Picture& picture, const std::string& a, const std::string& b) {
  int ia = EntryAt(picture, a);
  if (ia < 0 || picture.entries[static_cast<std::size_t>(ia)].kind != EntryKind::kFile) return false;
  int ib = EntryAt(picture, b);
  if (ib < 0 || picture.entries[static_cast<std::size_t>(ib)].kind != EntryKind::kFile) return false;
  return SameFiles(picture, picture.entries[static_cast<std::size_t>(ia)].original,
                   picture.entries[static_cast<std::size_t>(ib)].original);
}
