// The floor for melotrim-preview's benchmark: the preview's job with exactly
// the system calls it needs and nothing else, renaming nothing. The look at
// the folder (bench/preview_look.h: the listing once, a read-only look at
// the head of every file the run would take up, the copies compared, the
// heads the finish reads again), then one line per file in name order, one
// per file the run leaves queued (what melotrim-finish then gives it) and a
// summary on the console, in blocks of 256 bytes: the preview's bytes, a
// tie's lines naming all its files as the preview's do, with texts of the
// preview's lengths. Memory: the names, each file's target and the files
// of each tie, nothing else.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/floor_out.h"
#include "bench/preview_look.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/numbered_names.h"

using namespace preview_look;

namespace {

void Line(Out& out, std::size_t length) {  // a text of the preview's length, and CR LF
  static const char filler[80] = {};
  Put(out, std::string_view(filler, length));
  Put(out, "\r\n");
}

}  // namespace

int main() {
  Out console{1};
  for (std::size_t length : {31, 66, 10, 49, 23, 28, 34, 0, 21}) Line(console, length);

  std::vector<File> files;
  if (!LookAtFolder(files)) return kFailureStatus;

  // One line per file, in name order, and the summary. The files that
  // claim one name are a tie: each one's line names them all, as the
  // preview's does.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
  std::unordered_map<std::string, std::vector<const File*>> ties;  // a name claimed twice or more -> its claimants
  for (const File& file : files) {
    if (file.fate == Fate::kTaken) ties.emplace(file.target, std::vector<const File*>());
  }
  for (const File& file : files) {
    if (file.fate != Fate::kRenamed && file.fate != Fate::kTaken) continue;
    if (auto at = ties.find(file.target); at != ties.end()) at->second.push_back(&file);
  }
  auto tie_of = [&](const File& file) -> const std::vector<const File*>* {
    if (file.fate != Fate::kRenamed && file.fate != Fate::kTaken) return nullptr;
    auto at = ties.find(file.target);
    return at == ties.end() ? nullptr : &at->second;
  };
  long long counts[kFates] = {};
  for (const File& file : files) {
    Put(console, file.name);
    Put(console, ": ");
    if (const std::vector<const File*>* tie = tie_of(file)) {
      Put(console, "one of the set ");  // the preview's texts are 15, 2, 14 and 32 bytes
      for (std::size_t k = 0; k < tie->size(); ++k) {
        if (k > 0) Put(console, ", ");
        Put(console, (*tie)[k]->name);
      }
      Put(console, " will get it \"");
      Put(console, file.target);
      Put(console, "\", the others stay in the queue!");
      Line(console, file.copy ? 15 : 0);
      ++counts[static_cast<int>(file.fate)];
      continue;
    }
    switch (file.fate) {
      case Fate::kRenamed:
        Put(console, "will be renamed into \"");  // the preview's text is 22 bytes
        Put(console, file.target);
        Put(console, "\"\r\n");
        break;
      case Fate::kTaken:  // never here: a name claimed twice is a tie
        break;
      case Fate::kNotFound: Line(console, 43); break;
      case Fate::kNoTags: Line(console, 30); break;
      case Fate::kShort: Line(console, 42); break;
      case Fate::kReadOnly: Line(console, 65); break;
      case Fate::kHeld: Line(console, 71); break;
      case Fate::kUnreadable: Line(console, 68); break;
    }
    ++counts[static_cast<int>(file.fate)];
  }
  // What melotrim-finish then does: one line per file the run leaves
  // queued, with the name it gets (a file without tags: its name before).
  Line(console, 34);
  for (const File& file : files) {
    const std::vector<const File*>* tie = tie_of(file);
    if (tie == nullptr && file.fate != Fate::kNoTags && file.fate != Fate::kShort) continue;
    Put(console, file.name);
    Put(console, ": ");
    if (tie != nullptr) {  // every name its tie's files may get, each with its number
      Put(console, "gets it \"");  // the preview's texts are 9 and 7 bytes
      for (std::size_t k = 0; k < tie->size(); ++k) {
        if (k > 0) Put(console, "\", or \"");
        Put(console, k == 0 ? file.target : NumberedName(file.target, static_cast<int>(k) + 1));
      }
      Put(console, "\"\r\n");
      continue;
    }
    Put(console, "gets its first name \"");  // the preview's text is 21 bytes
    Put(console, file.name);
    Put(console, "\"\r\n");
  }
  Line(console, 5);
  for (long long count : counts) {
    Put(console, std::to_string(count));
    Line(console, 24);
  }
  Line(console, 24);
  Flush(console);
  char input[256];
  if (read(0, input, sizeof input) < 0) return kFailureStatus;
  return 0;
}
