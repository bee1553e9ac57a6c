// The services' rules that hold on every platform: what a channel looks
// like when it opens, the log's write-out before its close, which listed
// entries match and may stand, the refusal of a 0x00 in a target name, and
// the fault points of test builds. The system calls under them come from
// the platform body (platform/native.h). Every service that the passes call
// is defined here or in channel.cpp.
#include "vocabulary/failure_codes.h"
#include "platform/fault.h"
#include "platform/native.h"
#include "platform/services.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"

#ifdef MELOTRIM_FAULT_INJECTION
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>
#endif

DirListing::~DirListing() {
  if (native != kNoHandle) ListClose(*this);
}

void StartConsole(TextChannel& console, LineInput& input) {
  NativeStandardHandles(console.handle, console.device, input.handle);
  console.held = 0;
  input.next = input.filled = 0;
  input.skip_lf = false;
}

namespace {

// LogCreate (`empty`) and LogAppend: the log's open, and the channel on it.
IoResult OpenLog(TextChannel& log, const char* name, bool empty) {
  if (IoResult code = FAULT_AT(kAccessDenied)) return code;
  NativeHandle handle = kNoHandle;
  if (IoResult code = NativeLogOpen(name, empty, handle)) return code;
  log.handle = handle;
  log.device = false;
  log.held = 0;
  return 0;
}

}  // namespace

IoResult LogCreate(TextChannel& log, const char* name) { return OpenLog(log, name, true); }

IoResult LogAppend(TextChannel& log, const char* name) { return OpenLog(log, name, false); }

IoResult LogClose(TextChannel& log) {
  if (IoResult code = ChannelWriteOut(log)) return code;  // stays open: the failure path tries once more
  bool closed = NativeClose(log.handle);
  log.handle = kNoHandle;
  return closed ? 0 : kDiskFull;
}

namespace {

// Takes a listed entry when its name ends with the listing's suffix: a
// name holding a control byte is shown with '?' and stands for no file.
bool TakeListed(const DirListing& listing, bool plain, ListedEntry& entry) {
  if (!EndsWithIgnoringCase(entry.name, listing.suffix)) return false;
  entry.may_stand = plain && !HoldsControlByte(entry.name);
  MaskControlBytes(entry.name);
  return true;
}

}  // namespace

#ifdef MELOTRIM_FAULT_INJECTION
namespace {

// The test build's forced order (MELOTRIM_LISTING_ORDER): the whole
// listing is read first, then given in that order. One listing at a time.
struct ForcedListing {
  std::vector<std::pair<std::string, bool>> entries;  // name, plain
  std::size_t next = 0;
  bool active = false;
};
ForcedListing forced;

bool ForcedNext(std::string& name, bool& plain) {
  if (forced.next >= forced.entries.size()) return false;
  name = forced.entries[forced.next].first;
  plain = forced.entries[forced.next].second;
  ++forced.next;
  return true;
}

bool ListFirstForced(DirListing& listing, long order, std::string& name, bool& plain) {
  forced = ForcedListing{};
  if (NativeListFirst(listing, name, plain)) {
    do {
      forced.entries.emplace_back(name, plain);
    } while (NativeListNext(listing, name, plain));
    NativeListClose(listing);
  }
  if (order < 0) {
    std::reverse(forced.entries.begin(), forced.entries.end());
  } else {
    std::mt19937 random(static_cast<std::mt19937::result_type>(order));
    for (std::size_t i = forced.entries.size(); i > 1; --i) {
      std::swap(forced.entries[i - 1], forced.entries[random() % i]);
    }
  }
  forced.active = true;
  return ForcedNext(name, plain);
}

}  // namespace
#endif

bool ListFirst(DirListing& listing, const char* suffix, ListedEntry& entry) {
  listing.suffix = suffix;
  bool plain = false;
#ifdef MELOTRIM_FAULT_INJECTION
  forced.active = false;
  if (long order = FAULT_LISTING_ORDER()) {
    if (!ListFirstForced(listing, order, entry.name, plain)) return false;
    return TakeListed(listing, plain, entry) || ListNext(listing, entry);
  }
#endif
  if (!NativeListFirst(listing, entry.name, plain)) return false;
  if (TakeListed(listing, plain, entry) || ListNext(listing, entry)) return true;
  ListClose(listing);
  return false;
}

bool ListNext(DirListing& listing, ListedEntry& entry) {
  bool plain = false;
#ifdef MELOTRIM_FAULT_INJECTION
  if (forced.active) {
    while (ForcedNext(entry.name, plain)) {
      if (TakeListed(listing, plain, entry)) return true;
    }
    return false;
  }
#endif
  while (NativeListNext(listing, entry.name, plain)) {
    if (TakeListed(listing, plain, entry)) return true;
  }
  return false;
}

void ListClose(DirListing& listing) {
  if (listing.native != kNoHandle) NativeListClose(listing);
}

bool FileExists(const std::string& name) { return NativeFileExists(name); }

void SettleInterruptedRename() { NativeSettleInterruptedRename(); }

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (!SystemTakesWhole(to)) return false;
  return NativeRenameNoReplace(from, to);
}

IoResult HeadOpen(OpenedFile& file, const std::string& name) {
  if (IoResult code = FAULT_AT(kFileNotFound)) return code;  // as if the file went between the existence test and the open
  return NativeHeadOpen(file, name);
}

IoResult HeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count) {
  count = 0;
  if (IoResult code = FAULT_AT(kDeviceFailure)) return code;
  return NativeHeadRead(file, buffer, size, count);
}

void HeadClose(OpenedFile& file) {
  (void)NativeClose(file.handle);  // a file only read: nothing of it can be lost
  file.handle = kNoHandle;
}

ReadOpenOutcome ReadOpen(OpenedFile& file, const std::string& name, IoResult& failure) {
  failure = 0;
  // As if the file could not be read: the open of the run's log ends the
  // undo with the report; a head that cannot be read leaves its file.
  if (IoResult code = FAULT_AT(kAccessDenied)) {
    failure = code;
    return ReadOpenOutcome::kFailed;
  }
  return NativeReadOpen(file, name, failure);
}

NameLookups StartNameLookups() { return NativeStartNameLookups(); }

NameStand NameLookups::StandAt(const std::string& name) const { return NativeStandAt(*this, name); }

void NameLookups::Renamed(std::string_view from, std::string_view to) {
  if (spellings) spellings->Renamed(from, to);
}
