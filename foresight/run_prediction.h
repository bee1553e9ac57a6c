// What melotrim would do with each entry, read from the picture's trace of
// its passes: a pure function of the picture, with no input or output, so
// that a table of traces tests it. Which files are byte-for-byte copies is
// asked of a comparison the caller gives (the look's, in the preview).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foresight/picture.h"

// What a run would do with one entry.
enum class Fate : unsigned char {
  kTakenAway,    // the leftover of a rename a kill interrupted: the start takes it away
  kNotFound,     // a folder, a link or special file, a name the program cannot hold
  kQueueTaken,   // a *.mid whose queued name exists: it stays as it is
  kRenamed,      // named
  kTie,          // one of several files of the run gets the name (the folder's order is not known)
  kNoTags,       // stays queued: no tags
  kShort,        // stays queued: shorter than 1024 bytes
  kTakenBefore,  // stays queued: the name is taken by an entry that was there before the run
  kTakenByRun,   // stays queued: the name goes to another file of the run
  kRefused,      // stays queued: the name is refused (Windows's characters, or the system's rules)
  kEndsHere,     // its open fails: where the run meets it first, it ends with the failure report
};

struct Prediction {
  int entry = -1;                 // the picture's entry (its index in the look)
  int other = -1;                 // the entry holding the name
  IoResult code = 0;              // kEndsHere: the code of the report
  Fate fate = Fate::kNoTags;
  HeadLook head = HeadLook::kRead;           // kEndsHere: what the open finds
  bool copy = false;              // byte for byte the same as the file holding (or getting) its name
  NameRefusal refusal = NameRefusal::kNone;  // kRefused: the system's reason; kNone: Windows's characters
  std::string_view target;        // the name it gets or would get (kept in the picture's trace names)
  std::vector<int> tie;           // kTie: every file of the run that claims the name
};

// The run's outcome for every "*.mid" and "*._mlt_" entry, in the order of
// the entries' names before the run. The picture goes past every file whose
// open fails (picture.h), so each file has its fate as if the run reached
// it; where the run ends depends on the folder's order (RunEnds). The
// targets are views into the trace's names (Picture::names): valid while
// no name is added to them.
std::vector<Prediction> PredictRun(const Picture& picture);

// Whether a file of the trace's renaming pass would end the run: its open
// failed (the picture went past it).
bool RunEndsInTrace(const Picture& picture);

// How many files end the run where the run meets them first.
int RunEnds(const std::vector<Prediction>& predictions);

// Marks the copies: the files of a tie that are all one content, and each
// file left for a taken name that is byte for byte the file holding it.
// `same(a, b)` compares the files at the real names a and b.
template <typename Same>
void MarkCopies(const Picture& picture, std::vector<Prediction>& predictions, const Same& same) {
  auto original_of = [&](int entry) -> const std::string& {
    return picture.entries[static_cast<std::size_t>(entry)].original;
  };
  // A tie's files are copies of each other when each is a copy of the
  // first: one comparison a file, the verdict kept by the tie's first file.
  std::vector<signed char> tie_same(picture.entries.size(), -1);
  for (const Prediction& p : predictions) {
    if (p.fate != Fate::kTie || p.tie.front() != p.entry) continue;
    bool all = true;
    for (std::size_t m = 1; all && m < p.tie.size(); ++m) all = same(original_of(p.tie[0]), original_of(p.tie[m]));
    tie_same[static_cast<std::size_t>(p.entry)] = all ? 1 : 0;
  }
  for (Prediction& p : predictions) {
    if (p.fate == Fate::kTie) {
      p.copy = tie_same[static_cast<std::size_t>(p.tie.front())] == 1;
    } else if (p.other >= 0 &&
               (p.fate == Fate::kTakenBefore || p.fate == Fate::kTakenByRun || p.fate == Fate::kQueueTaken)) {
      p.copy = same(original_of(p.entry), original_of(p.other));
    }
  }
}
