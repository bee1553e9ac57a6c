#include "finish_pass/finish_pass.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tags/scan_head.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"
#include "vocabulary/read_loops.h"

namespace {

// Blocks in which two files are compared byte for byte.
constexpr int kCompareBlock = 1 << 16;

// A name the finish may give: a plain name of this folder that holds no
// '"' (its log puts names between double quotation marks).
bool MayGive(std::string_view name) { return IsPlainName(name) && name.find('"') == std::string_view::npos; }

class Finisher {
 public:
  Finisher(FinishOutput& out, const UndoPlan& run, NameLookups& lookups, const NameLimits& limits)
      : out_(out), run_(run), lookups_(lookups), limits_(limits), first_(kCompareBlock), second_(kCompareBlock) {}

  void Run() {
    DirListing listing;
    ListedEntry entry;
    if (!ListFirst(listing, kQueueSuffix, entry)) {
      WriteNoQueuedFiles(out_);
      return;
    }
    do {
      Finish(entry);
    } while (ListNext(listing, entry));
    ListClose(listing);
  }

 private:
  void Finish(const ListedEntry& entry) {
    const std::string& queued = entry.name;
    WriteFinishName(out_, queued);
    if (!entry.may_stand || !FileExists(queued)) return Left(queued, LeftReason::kNotFound);

    OpenedFile file;
    if (IoResult code = HeadOpen(file, queued)) {
      return Left(queued, code == kAccessDenied ? LeftReason::kDenied : LeftReason::kUnreadable);
    }
    int count = 0;
    IoResult code = HeadRead(file, head_, kHeadSize, count);
    HeadClose(file);
    if (code != 0) return Left(queued, LeftReason::kUnreadable);
    ScanHead(head_, count, scan_);

    std::string_view tags_name;
    if (scan_.name_made && WindowsTakesTarget(scan_.target_name) && MayGive(scan_.target_name)) {
      tags_name = scan_.target_name;
    }
    std::string_view original = NameBeforeQueue(queued);
    if (!MayGive(original)) original = {};
    if (tags_name.empty() && original.empty()) return Left(queued, LeftReason::kNoName);

    // Each try that fails takes a name away: a name found taken after all,
    // or the tags' name that the system refuses (then the original's).
    for (int tries = 0; tries < 64; ++tries) {
      FinishName choice = ChooseFinishName(tags_name, original, limits_,
                                           [&](std::string_view name) { return Taken(name, queued); });
      if (choice.name.empty()) return Left(queued, LeftReason::kTooLong);
      std::string plain(choice.from_tags ? tags_name : original);
      bool copy = choice.number > 0 && SameBytes(queued, plain);
      WriteRenaming(out_, queued, choice.name, copy ? std::string_view(plain) : std::string_view());
      if (RenameNoReplace(queued, choice.name)) {
        lookups_.Renamed(queued, choice.name);
        WriteRenamed(out_, choice.name, copy ? std::string_view(plain) : std::string_view());
        ++out_.renamed;
        out_.copies += copy;
        return;
      }
      WriteNotRenamed(out_, queued, choice.name);
      if (lookups_.StandAt(choice.name).kind != EntryKind::kNone) continue;  // taken since the look: the next number
      if (!choice.from_tags) return Left(queued, LeftReason::kRefused, choice.name);
      tags_name = {};  // the system takes no name of the tags (too long there): the original's
      if (original.empty()) return Left(queued, LeftReason::kRefused, choice.name);
    }
    Left(queued, LeftReason::kRefused, {});
  }

  // Whether `name` is not to be given to the file at `queued`: the
  // programs keep it, an entry stands there (as the folder finds names), or
  // the run's log names it for another file (an original or a target), so
  // that the undo never has to tell two files apart there. The file's own
  // original, which the run queued it from, is its own to get back.
  bool Taken(std::string_view name, const std::string& queued) {
    // A name the programs keep for a file of their own ("_mid_undo_log.txt",
    // as Windows finds it) would be emptied by that program's next start.
    if (IsKeptName(name)) return true;
    // The log next: it asks the system nothing.
    if (run_.FileWithTarget(name) != nullptr) return true;
    if (const UndoFile* owner = run_.FileWithOriginal(name)) {
      QueuedName(*owner, own_queued_);
      if (!(owner->target.empty() && own_queued_ == queued && name == owner->original)) return true;
    }
    name_.assign(name);
    return lookups_.StandAt(name_).kind != EntryKind::kNone;
  }

  // Whether the files `a` and `b` hold the same bytes. Either unreadable:
  // no.
  bool SameBytes(const std::string& a, const std::string& b) {
    OpenedFile first, second;
    IoResult failure = 0;
    if (ReadOpen(first, a, failure) != ReadOpenOutcome::kOpened) return false;
    if (ReadOpen(second, b, failure) != ReadOpenOutcome::kOpened) {
      HeadClose(first);
      return false;
    }
    auto read = [](OpenedFile& file) {
      return [&file](unsigned char* block, int size, int& count) { return HeadRead(file, block, size, count) == 0; };
    };
    bool same = first.size >= 0 && first.size == second.size &&
                SameBlocks(read(first), read(second), first_.data(), second_.data(), kCompareBlock);
    HeadClose(first);
    HeadClose(second);
    return same;
  }

  void Left(const std::string& queued, LeftReason reason, const std::string& name = {}) {
    WriteLeft(out_, queued, reason, name);
    ++out_.left;
  }

  FinishOutput& out_;
  const UndoPlan& run_;
  NameLookups& lookups_;
  NameLimits limits_;
  unsigned char head_[kHeadSize];  // the head of the file at hand
  ScanResult scan_;                // its tags; keeps its capacity from file to file
  std::string name_, own_queued_;  // scratch for Taken
  std::vector<unsigned char> first_, second_;  // the blocks of a comparison
};

}  // namespace

void FinishPass(FinishOutput& out, const UndoPlan& run, NameLookups& lookups, const NameLimits& limits) {
  Finisher(out, run, lookups, limits).Run();
}
