#include "foresight/finish_forecast.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "vocabulary/name_index.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

namespace {

// The most files of one song compared byte for byte to tell the range of
// copies; a song with more (a folder of one song's takes) counts them all
// as may-be copies rather than compare every pair.
constexpr std::size_t kLargestSongCompared = 64;

// One file's end in the picture's order.
struct End {
  const FinishOutcome* outcome = nullptr;  // what the finish did with it; null: the finish never met it
  std::string_view name;                   // the name it ends under; empty: left
  std::string_view song;                   // the name its tags give, where its name comes from them
  std::string_view own;                    // the name it had before the run (without a queue suffix)
  bool requeued = false;                   // the finish took it back into the queue
};

// A song's files: those whose names come from its tags.
struct Song {
  std::vector<int> members;
  std::vector<int> claimants;  // the run's tie over its plain name (none: no tie)
};

}  // namespace

FinishForecasts ForecastFinish(const Picture& picture, const std::vector<Prediction>& run,
                               const std::vector<FinishOutcome>& outcomes, const SameContents& same) {
  const NameFold& fold = picture.fold;
  std::vector<End> ends(picture.entries.size());
  FinishForecasts out;

  // The files the finish took back into the queue, by their queued names.
  auto requeued_name = [&](int k) { return std::string_view(outcomes[static_cast<std::size_t>(k)].requeued_as); };
  NameIndex requeued_as(fold);
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    if (!outcomes[k].requeued_as.empty()) requeued_as.Add(static_cast<int>(k), outcomes[k].requeued_as, requeued_name);
  }
  long long renamed = 0, copies = 0;
  for (const FinishOutcome& o : outcomes) {
    if (!o.requeued_as.empty()) continue;
    int e = EntryAt(picture, o.given.empty() ? o.queued : o.given);
    if (e < 0) continue;
    End& end = ends[static_cast<std::size_t>(e)];
    end.outcome = &o;
    end.name = o.given;
    if (o.from_tags) end.song = o.song;
    end.requeued = requeued_as.Find(o.queued, requeued_name) >= 0;
    if (o.given.empty()) {
      ++out.left;
    } else {
      ++renamed;
      copies += !o.copy_of.empty();
    }
  }
  // The files the run names and the finish leaves where they are.
  for (const Prediction& p : run) {
    End& end = ends[static_cast<std::size_t>(p.entry)];
    if ((p.fate == Fate::kRenamed || p.fate == Fate::kTie) && end.outcome == nullptr) {
      end.name = p.target;
      end.song = p.target;
    }
  }
  // The songs: each file whose name comes from its tags joins the song of
  // its plain name, found through an index over the names (no key kept).
  auto song_of = [&](int e) { return ends[static_cast<std::size_t>(e)].song; };
  NameIndex first_of_song(fold);
  first_of_song.Reserve(ends.size());
  std::vector<Song> songs;
  std::vector<int> song_at(ends.size(), -1);  // the first file of a song -> the song
  for (std::size_t e = 0; e < ends.size(); ++e) {
    End& end = ends[e];
    const std::string& original = picture.entries[e].original;
    end.own = EndsWithIgnoringCase(original, kQueueSuffix) ? NameBeforeQueue(original) : std::string_view(original);
    if (end.name.empty() || end.song.empty()) continue;
    int first = static_cast<int>(e);
    if (!first_of_song.Add(first, end.song, song_of)) {
      first = first_of_song.Find(end.song, song_of);
    } else {
      song_at[e] = static_cast<int>(songs.size());
      songs.emplace_back();
    }
    songs[static_cast<std::size_t>(song_at[static_cast<std::size_t>(first)])].members.push_back(static_cast<int>(e));
  }
  for (const Prediction& p : run) {
    if (p.fate != Fate::kTie || p.tie.front() != p.entry) continue;
    int first = first_of_song.Find(p.target, song_of);
    if (first >= 0) songs[static_cast<std::size_t>(song_at[static_cast<std::size_t>(first)])].claimants = p.tie;
  }

  auto same_name = [&](std::string_view a, std::string_view b) { return fold.Same(a, b); };
  std::map<int, std::vector<std::string>> names_of;  // newcomers of a song with more than one name to share
  std::vector<char> uncertain_copies(ends.size(), 0);  // files whose copy's remark hangs on the order
  long long requeues_low = 0, requeues_high = 0, requeues_here = 0;
  for (Song& song : songs) {
    std::string_view plain = ends[static_cast<std::size_t>(song.members.front())].song;
    bool keeper_of_plain = false;
    std::vector<int> newcomers;
    std::vector<std::string> shared;
    for (int e : song.members) {
      const End& end = ends[static_cast<std::size_t>(e)];
      if (fold.Same(end.name, end.own)) {
        keeper_of_plain = keeper_of_plain || fold.Same(end.own, plain);
      } else {
        newcomers.push_back(e);
        shared.emplace_back(end.name);
      }
    }
    std::sort(shared.begin(), shared.end(), [&](const std::string& a, const std::string& b) {
      return SongNumber(a, plain, same_name) < SongNumber(b, plain, same_name);
    });
    if (shared.size() > 1) {
      for (int e : newcomers) names_of[e] = shared;
    }
    if (song.claimants.empty()) continue;
    // A tie of the run: the file it names may be taken back into the queue
    // (where a keeper had the plain name, or the file had a numbered one).
    for (int e : song.members) requeues_here += ends[static_cast<std::size_t>(e)].requeued;
    int can = 0;
    for (int c : song.claimants) {
      const End& end = ends[static_cast<std::size_t>(c)];
      bool own_plain = fold.Same(end.own, plain);
      bool own_numbered = SongNumber(end.own, plain, same_name) >= 2;
      can += (keeper_of_plain && !own_plain) || own_numbered;
    }
    requeues_low += can == static_cast<int>(song.claimants.size());
    requeues_high += can > 0;
    // Which file stands at the plain name when a copy is named hangs on the
    // order: a copy's remark is certain nowhere in the song.
    std::vector<char> at_plain(song.members.size(), 0), numbered(song.members.size(), 0);
    bool plain_shared = std::any_of(shared.begin(), shared.end(), [&](const std::string& n) { return fold.Same(n, plain); });
    bool numbered_shared = std::any_of(shared.begin(), shared.end(), [&](const std::string& n) { return !fold.Same(n, plain); });
    for (std::size_t m = 0; m < song.members.size(); ++m) {
      int e = song.members[m];
      const End& end = ends[static_cast<std::size_t>(e)];
      bool newcomer = !fold.Same(end.name, end.own);
      at_plain[m] = newcomer ? plain_shared : fold.Same(end.own, plain);
      numbered[m] = newcomer ? numbered_shared : !fold.Same(end.own, plain);
      uncertain_copies[static_cast<std::size_t>(e)] = 1;
      if (end.outcome != nullptr && !end.outcome->copy_of.empty()) --copies;
    }
    long long numbers = static_cast<long long>(song.members.size()) - 1;  // at most this many end numbered
    if (song.members.size() > kLargestSongCompared) {
      out.copies.high += numbers;  // not compared: the most there could be
      continue;
    }
    // The song's files by their bytes: one comparison with each class's
    // first file.
    std::vector<int> class_of(song.members.size()), firsts;
    for (std::size_t m = 0; m < song.members.size(); ++m) {
      const std::string& bytes_of = picture.entries[static_cast<std::size_t>(song.members[m])].original;
      std::size_t c = 0;
      while (c < firsts.size() &&
             !same(picture.entries[static_cast<std::size_t>(song.members[static_cast<std::size_t>(firsts[c])])].original,
                   bytes_of)) {
        ++c;
      }
      if (c == firsts.size()) firsts.push_back(static_cast<int>(m));
      class_of[m] = static_cast<int>(c);
    }
    std::vector<long long> class_size(firsts.size(), 0), class_at_plain(firsts.size(), 0);
    for (std::size_t m = 0; m < song.members.size(); ++m) {
      ++class_size[static_cast<std::size_t>(class_of[m])];
      class_at_plain[static_cast<std::size_t>(class_of[m])] += at_plain[m];
    }
    if (can == 0) {
      // The file the run names keeps the plain name through the finish:
      // every other file is numbered, and a copy where it holds its bytes.
      long long least = -1, most = 0;
      for (std::size_t m = 0; m < song.members.size(); ++m) {
        if (std::find(song.claimants.begin(), song.claimants.end(), song.members[m]) == song.claimants.end()) continue;
        long long found = class_size[static_cast<std::size_t>(class_of[m])] - 1;
        least = least < 0 ? found : std::min(least, found);
        most = std::max(most, found);
      }
      out.copies.low += std::max(least, 0LL);
      out.copies.high += most;
    } else {
      // The plain name may stand empty while some are numbered: at most,
      // each file that may end numbered and holds the bytes of another file
      // that may end at the plain name.
      long long most = 0;
      for (std::size_t m = 0; m < song.members.size(); ++m) {
        long long others = class_at_plain[static_cast<std::size_t>(class_of[m])] - at_plain[m];
        most += numbered[m] && others > 0;
      }
      out.copies.high += std::min(most, numbers);
    }
  }
  out.copies.low += copies;
  out.copies.high += copies;
  out.renamed.low = renamed - requeues_here + requeues_low;
  out.renamed.high = renamed - requeues_here + requeues_high;

  // A line for every file the finish meets, and every file of a tie.
  std::vector<int> lined;
  for (const Prediction& p : run) {
    const End& end = ends[static_cast<std::size_t>(p.entry)];
    if (end.outcome != nullptr || p.fate == Fate::kTie) lined.push_back(p.entry);
  }
  for (int e : lined) {
    const End& end = ends[static_cast<std::size_t>(e)];
    FinishForecast f;
    f.entry = e;
    if (end.name.empty()) {
      f.reason = end.outcome->reason;
      f.refused = end.outcome->refused;
    } else if (auto shared = names_of.find(e); shared != names_of.end()) {
      f.names = shared->second;
    } else {
      f.names.emplace_back(end.name);
      bool from_tags = end.outcome == nullptr || end.outcome->from_tags;
      f.former = !from_tags || fold.Same(end.name, end.own);
      if (end.outcome != nullptr && !uncertain_copies[static_cast<std::size_t>(e)]) f.copy_of = end.outcome->copy_of;
    }
    out.files.push_back(std::move(f));
  }
  return out;
}
