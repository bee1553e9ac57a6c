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
      : out_(out),
        run_(run),
        lookups_(lookups),
        limits_(limits),
        requeued_(run.files.size(), false),
        first_(kCompareBlock),
        second_(kCompareBlock) {}

  void Run() {
    GiveNamesBack();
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
  // A name given stays given. The run queues every "*.mid" again and gives
  // each file the plain name of its tags, so in a named folder it may give
  // the name a file had to another file of the same song (the one it met
  // first), and leave the first one queued. Each such file the run renamed
  // goes back to its queued name here, before the listing, so that the pass
  // gives every file of the song the name it had (Finish): the run's
  // renaming freed that queued name, and the log holds every name involved,
  // so the undo follows each step (runlog/plan.h).
  //
  // Two cases, each only where it is certain, and only where a file
  // stands at the name spelled as the run wrote it:
  // - the file whose original the name is waits at its queued name, and
  //   its tags give exactly that name: it gets its name back, the holder
  //   whatever Finish gives it;
  // - the holder's own original is a numbered name of its song
  //   ("Artist - Title (2).mid") that stands free and fits: it gets that
  //   name back, and the plain name goes to a file that had none.
  void GiveNamesBack() {
    for (std::uint32_t index : run_.renamed) {
      const UndoFile& holder = run_.files[index];
      if (holder.by_finish || holder.blocked || holder.target.empty()) continue;
      if (!OwnerWaits(holder) && !HadAnotherNameOfTheSong(holder)) continue;
      name_.assign(holder.target);
      if (!StandsExactly(name_)) continue;
      QueuedName(holder, holder_queued_);
      WriteRequeueing(out_, name_, holder_queued_);
      bool done = RenameNoReplace(name_, holder_queued_);
      if (done) {
        lookups_.Renamed(name_, holder_queued_);
        requeued_[index] = true;
        if (out_.outcomes != nullptr) {
          FinishOutcome outcome;
          outcome.queued = name_;
          outcome.requeued_as = holder_queued_;
          outcome.song.assign(holder.target);
          out_.outcomes->push_back(std::move(outcome));
        }
      }
      WriteRequeued(out_, name_, holder_queued_, done);
    }
  }

  // Whether the file whose original is the holder's target waits at its
  // queued name and bears the holder's tags.
  bool OwnerWaits(const UndoFile& holder) {
    const UndoFile* owner = run_.FileWithOriginal(holder.target);
    if (owner == nullptr || owner == &holder || !owner->target.empty() || owner->blocked) return false;
    QueuedName(*owner, own_queued_);
    return StandsExactly(own_queued_) && TagsGive(own_queued_, holder.target);
  }

  // SongNumber as this folder compares names.
  int SongNumberHere(std::string_view name, std::string_view plain) const {
    return SongNumber(name, plain, [this](std::string_view a, std::string_view b) { return lookups_.fold.Same(a, b); });
  }

  // Whether the holder had a numbered name of its song before the run,
  // which it can have back.
  bool HadAnotherNameOfTheSong(const UndoFile& holder) {
    if (holder.original.empty() || !MayGive(holder.original)) return false;
    int number = SongNumberHere(holder.original, holder.target);
    if (number < 2 || !NameFits(holder.original, limits_)) return false;
    name_.assign(holder.original);
    return lookups_.StandAt(name_).kind == EntryKind::kNone;
  }

  // Whether a file stands at `name`, spelled exactly so.
  bool StandsExactly(const std::string& name) {
    NameStand stand = lookups_.StandAt(name);
    return stand.kind == EntryKind::kFile && stand.exact;
  }

  // Whether the tags of the file at `name` give exactly `target`.
  bool TagsGive(const std::string& name, std::string_view target) {
    OpenedFile file;
    if (HeadOpen(file, name) != 0) return false;
    int count = 0;
    IoResult code = HeadRead(file, head_, kHeadSize, count);
    HeadClose(file);
    if (code != 0) return false;
    ScanHead(head_, count, scan_);
    return scan_.name_made && scan_.target_name == target;
  }

  // Whether GiveNamesBack took the file of the run's log back into the
  // queue.
  bool Requeued(const UndoFile& file) const { return requeued_[static_cast<std::size_t>(&file - run_.files.data())]; }

  void Finish(const ListedEntry& entry) {
    const std::string& queued = entry.name;
    song_.clear();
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
    song_.assign(tags_name);
    std::string_view original = NameBeforeQueue(queued);
    if (!MayGive(original)) original = {};
    if (tags_name.empty() && original.empty()) return Left(queued, LeftReason::kNoName);

    // Each try that fails takes a name away: a name found taken after all,
    // or the tags' name that the system refuses (then the original's).
    for (int tries = 0; tries < 64; ++tries) {
      FinishName choice = OwnName(tags_name, original, queued);
      if (choice.name.empty()) {
        choice = ChooseFinishName(tags_name, original, limits_,
                                  [&](std::string_view name) { return Taken(name, queued); });
      }
      if (choice.name.empty()) return Left(queued, LeftReason::kTooLong);
      std::string plain(choice.from_tags ? tags_name : original);
      bool copy = choice.number > 0 && SameBytes(queued, plain);
      WriteRenaming(out_, queued, choice.name, copy ? std::string_view(plain) : std::string_view());
      if (RenameNoReplace(queued, choice.name)) {
        lookups_.Renamed(queued, choice.name);
        WriteRenamed(out_, choice.name, copy ? std::string_view(plain) : std::string_view());
        ++out_.renamed;
        out_.copies += copy;
        if (out_.outcomes != nullptr) {
          FinishOutcome outcome;
          outcome.queued = queued;
          outcome.given = choice.name;
          if (copy) outcome.copy_of = plain;
          outcome.song.assign(song_);
          outcome.from_tags = choice.from_tags;
          out_.outcomes->push_back(std::move(outcome));
        }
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

  // The name the file had before it was queued, when that is one of the
  // names of its song (its tags' name, or that name numbered) and free: a
  // name given stays given, whatever number the numbering would reach.
  FinishName OwnName(std::string_view tags_name, std::string_view original, const std::string& queued) {
    if (tags_name.empty() || original.empty()) return {};
    int number = SongNumberHere(original, tags_name);
    if (number < 0 || !NameFits(original, limits_) || Taken(original, queued)) return {};
    return {std::string(original), number, true};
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
    // The log next: it asks the system nothing. A target whose file went
    // back to the queue is held by the original it was (below).
    if (const UndoFile* holder = run_.FileWithTarget(name); holder != nullptr && !Requeued(*holder)) return true;
    if (const UndoFile* owner = run_.FileWithOriginal(name)) {
      QueuedName(*owner, own_queued_);
      bool waits = owner->target.empty() || Requeued(*owner);
      if (!(waits && own_queued_ == queued && name == owner->original)) return true;
    }
    name_.assign(name);
    return lookups_.StandAt(name_).kind != EntryKind::kNone;
  }

  // Whether the files `a` and `b` hold the same bytes. Either unreadable:
  // no.
  bool SameBytes(const std::string& a, const std::string& b) {
    if (out_.same_bytes) return out_.same_bytes(a, b);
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
    if (out_.outcomes != nullptr) {
      FinishOutcome outcome;
      outcome.queued = queued;
      outcome.reason = reason;
      outcome.refused = name;
      outcome.song.assign(song_);
      out_.outcomes->push_back(std::move(outcome));
    }
  }

  FinishOutput& out_;
  const UndoPlan& run_;
  NameLookups& lookups_;
  NameLimits limits_;
  unsigned char head_[kHeadSize];  // the head of the file at hand
  ScanResult scan_;                // its tags; keeps its capacity from file to file
  std::string name_, own_queued_, holder_queued_;  // scratch for Taken and GiveNamesBack
  std::vector<bool> requeued_;     // by the run's files: taken back into the queue
  std::string song_;               // the name the tags of the file at hand give, for its outcome
  std::vector<unsigned char> first_, second_;  // the blocks of a comparison
};

}  // namespace

void FinishPass(FinishOutput& out, const UndoPlan& run, NameLookups& lookups, const NameLimits& limits) {
  Finisher(out, run, lookups, limits).Run();
}
