// The floor for melotrim-all's benchmark: the walk's job with exactly the
// system calls it needs and nothing else. The walk is the sum of three
// folder jobs and its own: for every folder the preview's look, melotrim
// and melotrim-finish, and around them the tree, the console, the log and
// the children. So the floor is the three floors of those jobs, folder by
// folder, plus the walk's own part done with the fewest calls:
//
// - The tree, as the walk finds it: depth first from the working
//   directory, each folder's folders by their shown names' bytes, no link
//   followed, no mount crossed, the whole tree found before anything else.
//   Each folder listed once; an entry's kind taken from the listing, so
//   that a file costs no call of its own (only a link, or an entry whose
//   kind the listing does not tell, is looked at: is it a folder?); each
//   folder below opened with one openat2 that follows no link and leaves
//   no file system (RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV: a link swapped
//   in after the listing fails it as O_NOFOLLOW does, a mount point gives
//   EXDEV, the walk's "another disk"). Kept of the tree: each folder's
//   path, shown name and counts, nothing of its files.
// - The look, before the first Enter: the preview's floor's look
//   (bench/preview_look.h) taken in this process in every folder, as
//   melotrim-all takes the preview's own look in process: the folder
//   opened from the start folder by its path with the same one call, made
//   the working directory (the look reads it by plain names), its
//   numbers tallied and one line on the console. Its memory is the one
//   folder's names and targets, given back before the next folder.
// - The walk's log created as the walk creates it (no link followed, a
//   file of its own with one name, held exclusively, emptied) and each
//   folder's line written out before its first program starts (a kill
//   leaves the log naming every folder the walk touched).
// - In each folder the floors of melotrim and melotrim-finish
//   (bench/floor, bench/finish_floor, beside this program), started as the
//   walk starts its children: as child processes in the folder (one
//   openat2 of the folder for both, fork, fchdir, the two pipes made the
//   standard input and output, exec), each given the two Enters it waits
//   for and the end of its input. The Enters go into the pipe before the
//   child starts: two bytes always fit an empty pipe, and no write can
//   meet a reader that has ended. The child's output read in blocks of
//   64 KiB, split into lines, each line's outcome counted for the table;
//   the finish only after a run that ended with 0. melotrim's floor writes
//   melotrim's log and leaves melotrim's names, so the finish's floor does
//   the finish's work after it, taking files back into the queue included.
// - The console (the look, the progress line: once per folder on a pipe
//   or a file, rewritten per file on a console; the table) and the log's
//   table, in blocks of 256 bytes with the walk's own texts
//   (walk/walk_texts.h); the program's folder found once.
//
// It does less than the walk in nothing the job needs. Its look's numbers
// are those of the listing's one order (the preview's floor's); the walk's
// look reasons over every order, which is work in user time, not calls.
// The floors it
// starts are the other benchmarks' floors, each checked against its
// program; what it saves over melotrim-all is the walk's own overhead:
// calls on every entry of the listing, a folder opened one name at a time
// with a status of each, the program's folder and its access asked per
// child, a fresh descriptor of the start folder per open.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "bench/floor_out.h"
#include "bench/preview_look.h"
#include "rules/disk_names_posix.h"
#include "vocabulary/codepage.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/names.h"
#include "vocabulary/run_texts.h"
#include "walk/walk_texts.h"

namespace {

using namespace walk_texts;

// Opens the folder `path` ("." or names joined by '/') below the folder
// `from`: one call that follows no link on the way, the last name
// included, and crosses no mount. -1 with errno (EXDEV: a mount) when it
// cannot.
int OpenBelow(int from, const char* path) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
  long fd;
  do {
    fd = syscall(SYS_openat2, from, path, &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  return static_cast<int>(fd);
}

enum class Skip { kLink, kVolume, kUnreadable, kName };

struct Folder {
  std::string shown;  // code page 1251, "." for the working directory
  std::string path;   // the disk names, joined by '/'
  long long mids = 0, queued = 0;
};

struct Skipped {
  std::string shown;
  Skip reason;
};

struct Below {
  std::string shown_name, name;
  bool exact = false, link = false;
};

std::vector<Folder> folders;
std::vector<Skipped> skipped;

// Lists the folder `fd` (taken) and, depth first, every folder below it.
void Visit(int fd, const std::string& shown, const std::string& path) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    skipped.push_back({shown, Skip::kUnreadable});
    return;
  }
  Folder folder{shown, path};
  std::vector<Below> below;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    unsigned char kind = entry->d_type;
    if (kind == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing
      kind = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    bool link_to_folder = false;
    if (kind == DT_LNK) {
      struct stat target;
      link_to_folder = fstatat(dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    if (kind == DT_DIR || link_to_folder) {
      Below b;
      b.name = name;
      b.exact = ProgramName(name, b.shown_name);
      for (char& c : b.shown_name) {
        if (static_cast<unsigned char>(c) < 0x20) {
          c = '?';
          b.exact = false;
        }
      }
      b.link = link_to_folder;
      below.push_back(std::move(b));
    } else if (EndsWithIgnoringCase(name, kMidSuffix)) {
      ++folder.mids;
    } else if (EndsWithIgnoringCase(name, kQueueSuffix)) {
      ++folder.queued;
    }
  }
  if (folder.mids + folder.queued > 0) folders.push_back(std::move(folder));
  std::sort(below.begin(), below.end(), [](const Below& a, const Below& b) {
    return a.shown_name != b.shown_name ? a.shown_name < b.shown_name : a.name < b.name;
  });
  for (const Below& b : below) {
    std::string child_shown = shown == "." ? b.shown_name : shown + '/' + b.shown_name;
    if (!b.exact) {
      skipped.push_back({child_shown, Skip::kName});
    } else if (b.link) {
      skipped.push_back({child_shown, Skip::kLink});
    } else if (int child = OpenBelow(dirfd(dir), b.name.c_str()); child < 0) {
      skipped.push_back({child_shown, errno == EXDEV ? Skip::kVolume : Skip::kUnreadable});
    } else {
      Visit(child, child_shown, path == "." ? b.name : path + '/' + b.name);
    }
  }
  closedir(dir);
}

void Number(Out& out, long long number) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Put(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void ConsoleName(Out& console, std::string_view name) {  // code page 1251 to 866
  char shown[256];
  while (!name.empty()) {
    std::size_t n = std::min(name.size(), sizeof shown);
    for (std::size_t i = 0; i < n; ++i) shown[i] = static_cast<char>(kCp1251To866.table[static_cast<unsigned char>(name[i])]);
    Put(console, std::string_view(shown, n));
    name.remove_prefix(n);
  }
}

void EndLine(Out& out) { Put(out, "\r\n"); }

template <std::size_t N>
void SkipText(Out& out, const BothPages<N>& reason, bool console) {
  Put(out, console ? kSkipped.console.view() : kSkipped.log.view());
  Put(out, console ? reason.console.view() : reason.log.view());
}

void SkipLine(Out& out, Skip reason, bool console) {
  switch (reason) {
    case Skip::kLink: SkipText(out, kSkippedLink, console); break;
    case Skip::kVolume: SkipText(out, kSkippedVolume, console); break;
    case Skip::kUnreadable: SkipText(out, kSkippedUnreadable, console); break;
    case Skip::kName: SkipText(out, kSkippedName, console); break;
  }
}

// The look's numbers of one folder, or of all.
struct Look {
  bool known = false, fails = false;
  long long named = 0, finished = 0, copies = 0, left = 0;
};

Look LookHere() {
  using preview_look::Fate;
  std::vector<preview_look::File> files;
  Look look;
  if (!preview_look::LookAtFolder(files)) return look;
  look.known = true;
  for (const preview_look::File& file : files) {
    switch (file.fate) {
      case Fate::kRenamed: ++look.named; break;
      case Fate::kTaken:
      case Fate::kNoTags:
      case Fate::kShort:
        ++look.finished;
        if (file.copy) ++look.copies;
        break;
      case Fate::kReadOnly:
      case Fate::kHeld: look.fails = true; break;
      case Fate::kUnreadable: ++look.left; break;
      case Fate::kNotFound: break;
    }
  }
  return look;
}

void LookNumbers(Out& console, const Look& look) {
  if (look.known && look.fails) {
    Put(console, kLookFails);
  } else if (look.known) {
    Put(console, kLookNamed);
    Number(console, look.named);
    Put(console, kLookFinished);
    Number(console, look.finished);
    Put(console, kLookCopies);
    Number(console, look.copies);
    Put(console, kLookLeft);
    Number(console, look.left);
  }
}

// The Enters on the walk's standard input: a block read when none is left.
struct Input {
  char buffer[256];
  int next = 0, filled = 0;
};

void ReadEnter(Input& input) {
  for (;;) {
    if (input.next == input.filled) {
      ssize_t n = read(0, input.buffer, sizeof input.buffer);
      if (n < 0) _exit(kFailureStatus);
      if (n == 0) return;  // the end of the input
      input.next = 0;
      input.filled = static_cast<int>(n);
    }
    if (input.buffer[input.next++] == '\n') return;
  }
}

// One folder's counts, from its children's lines.
struct Counts {
  long long renaming_lines = 0, named = 0, numbered = 0, left = 0;
};

bool EndsWithOutcome(std::string_view line, std::string_view outcome) {
  return line.size() >= outcome.size() + 2 && EndsWith(line, outcome) &&
         line.substr(line.size() - outcome.size() - 2, 2) == ": ";
}

// The child's output, split into lines (without their CR LF), each to `take`.
struct Lines {
  std::string pending;  // the start of a line that the last block cut

  template <typename Take>
  void Block(std::string_view block, Take& take) {
    while (!block.empty()) {
      std::size_t end = block.find('\n');
      if (end == std::string_view::npos) {
        pending.append(block);
        return;
      }
      std::string_view line = block.substr(0, end);
      if (!pending.empty()) {
        pending.append(line);
        line = pending;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      take(line);
      pending.clear();
      block.remove_prefix(end + 1);
    }
  }
};

enum class Outcome { kDone, kReport, kNotStarted, kBroken };

std::string programs;  // this program's folder, with its '/'

// Runs the floor `name` beside this program in the folder `dir`, each line
// of its output to `take`.
template <typename Take>
Outcome RunChild(int dir, const char* name, Take take) {
  std::string program = programs + name;
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return Outcome::kNotStarted;
  bool fed = write(input[1], "\n\n", 2) == 2;
  close(input[1]);
  if (!fed || pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    return Outcome::kNotStarted;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (fchdir(dir) != 0 || dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) _exit(127);
    char* argv[] = {program.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  if (pid < 0) {
    close(output[0]);
    return Outcome::kNotStarted;
  }
  static char block[1 << 16];
  Lines lines;
  for (;;) {
    ssize_t n = read(output[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.Block(std::string_view(block, static_cast<std::size_t>(n)), take);
  }
  if (!lines.pending.empty()) take(std::string_view(lines.pending));
  close(output[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Outcome::kBroken;
  }
  if (!WIFEXITED(status)) return Outcome::kBroken;
  switch (WEXITSTATUS(status)) {
    case 0: return Outcome::kDone;
    case kFailureStatus: return Outcome::kReport;
    case 127: return Outcome::kNotStarted;
    default: return Outcome::kBroken;
  }
}

// The progress line: on a console rewritten in place, else once per folder.
void Progress(Out& console, bool device, long long k, long long n, long long files, std::string_view shown) {
  if (device) Put(console, "\r");
  Put(console, kFolder.console);
  Number(console, k);
  Put(console, kFolderOf.console);
  Number(console, n);
  Put(console, kFiles);
  Number(console, files);
  Put(console, kSeparator);
  ConsoleName(console, shown);
  if (device) Flush(console);
  else EndLine(console);
}

struct Row {
  Outcome outcome = Outcome::kDone;
  const char* program = "";
  Counts counts;
};

}  // namespace

int main() {
  Out console{1};
  struct stat st;
  bool device = fstat(1, &st) == 0 && S_ISCHR(st.st_mode);
  for (std::string_view line : {kBanner1.view(), kBanner2.view(), std::string_view(kVersionLine), kBanner4.view(),
                                kBanner5.view()}) {
    Put(console, line);
    EndLine(console);
  }
  EndLine(console);

  int start = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0) return kFailureStatus;
  char exe[PATH_MAX];
  ssize_t exe_size = readlink("/proc/self/exe", exe, sizeof exe);
  if (exe_size <= 0 || exe_size >= static_cast<ssize_t>(sizeof exe)) return kFailureStatus;
  programs.assign(exe, static_cast<std::size_t>(exe_size));
  programs.erase(programs.rfind('/') + 1);

  // The tree, whole, before anything else.
  Visit(fcntl(start, F_DUPFD_CLOEXEC, 0), ".", ".");

  // The look, folder by folder, each from inside the folder.
  Look total;
  total.known = !folders.empty();
  long long mids = 0, queued = 0, failing = 0;
  for (const Folder& folder : folders) {
    Look look;
    if (int fd = OpenBelow(start, folder.path.c_str()); fd >= 0) {
      if (fchdir(fd) == 0) look = LookHere();
      close(fd);
    }
    ConsoleName(console, folder.shown);
    Put(console, kSeparator);
    Put(console, kLookFiles);
    Number(console, folder.mids);
    Put(console, kLookQueued);
    Number(console, folder.queued);
    LookNumbers(console, look);
    EndLine(console);
    mids += folder.mids;
    queued += folder.queued;
    total.known = total.known && look.known;
    failing += look.known && look.fails;
    total.named += look.named;
    total.finished += look.finished;
    total.copies += look.copies;
    total.left += look.left;
  }
  for (const Skipped& folder : skipped) {
    ConsoleName(console, folder.shown);
    Put(console, kSeparator);
    SkipLine(console, folder.reason, true);
    EndLine(console);
  }
  Input input;
  if (folders.empty()) {
    Put(console, kNoFolders.console);
    EndLine(console);
    Flush(console);
    ReadEnter(input);
    return 0;
  }
  Put(console, kLookTotal);
  Number(console, static_cast<long long>(folders.size()));
  Put(console, kLookTotalFiles);
  Number(console, mids);
  Put(console, kLookQueued);
  Number(console, queued);
  LookNumbers(console, total);
  if (total.known && failing > 0) {
    Put(console, kLookTotalFails);
    Number(console, failing);
  }
  EndLine(console);
  EndLine(console);
  Put(console, kPrompt);
  EndLine(console);
  Flush(console);
  ReadEnter(input);

  int log_fd = openat(start, kWalkLogName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (log_fd < 0 || fstat(log_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      flock(log_fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(log_fd, 0) != 0) {
    return kFailureStatus;
  }
  Out log{log_fd};
  Put(log, walk_texts::kLogHeader);
  EndLine(log);

  long long n = static_cast<long long>(folders.size());
  std::vector<Row> rows(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const Folder& folder = folders[i];
    Row& row = rows[i];
    long long k = static_cast<long long>(i) + 1;
    Put(log, kFolder.log);
    Number(log, k);
    Put(log, kFolderOf.log);
    Number(log, n);
    Put(log, kSeparator);
    Put(log, folder.shown);
    EndLine(log);
    Flush(log);
    if (device) Progress(console, device, k, n, 0, folder.shown);
    int dir = OpenBelow(start, folder.path.c_str());
    if (dir < 0) {
      row.outcome = Outcome::kNotStarted;
      row.program = "melotrim";
    } else {
      Counts& counts = row.counts;
      row.program = "melotrim";
      row.outcome = RunChild(dir, "floor", [&](std::string_view line) {
        using namespace run_texts;
        if (EndsWithOutcome(line, kRenamed)) {
          ++counts.named;
        } else if (!EndsWithOutcome(line, kRenameFailed) && !EndsWithOutcome(line, kNoName) &&
                   !EndsWithOutcome(line, kRenameNotFound)) {
          return;
        }
        ++counts.renaming_lines;
        if (device) Progress(console, device, k, n, counts.renaming_lines, folder.shown);
      });
      if (row.outcome == Outcome::kDone) {
        row.program = "melotrim-finish";
        row.outcome = RunChild(dir, "finish_floor", [&](std::string_view line) {
          // melotrim-finish's floor: "NAME: переименован в "TARGET"" or "NAME: не переименован..."
          if (line.find(": переименован в \"") != std::string_view::npos) ++counts.numbered;
          else if (line.find(": не переименован") != std::string_view::npos) ++counts.left;
        });
      }
      close(dir);
    }
    Progress(console, device, k, n, row.counts.renaming_lines, folder.shown);
  }
  if (device) EndLine(console);

  auto both = [&](std::string_view text) {
    Put(console, text);
    Put(log, text);
  };
  auto both_pages = [&](const auto& text) {
    Put(console, text.console);
    Put(log, text.log);
  };
  auto both_number = [&](long long number) {
    Number(console, number);
    Number(log, number);
  };
  auto both_name = [&](std::string_view name) {
    ConsoleName(console, name);
    Put(log, name);
  };
  both_pages(kTable);
  both("\r\n");
  long long failed = 0, named = 0, numbered = 0, left = 0;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const Row& row = rows[i];
    both_name(folders[i].shown);
    both(kSeparator);
    switch (row.outcome) {
      case Outcome::kDone:
        both_pages(kNamed);
        both_number(row.counts.named);
        both_pages(kNumbered);
        both_number(row.counts.numbered);
        both_pages(kLeft);
        both_number(row.counts.left);
        break;
      case Outcome::kReport:
        if (std::string_view(row.program) == "melotrim") both_pages(kFailedRun);
        else both_pages(kFailedFinish);
        break;
      case Outcome::kNotStarted:
        both_pages(kNotStarted);
        both(row.program);
        break;
      case Outcome::kBroken:
        both_pages(kBroken);
        both(row.program);
        break;
    }
    both("\r\n");
    if (row.outcome != Outcome::kDone) ++failed;
    named += row.counts.named;
    numbered += row.counts.numbered;
    left += row.counts.left;
  }
  for (const Skipped& folder : skipped) {
    both_name(folder.shown);
    both(kSeparator);
    SkipLine(console, folder.reason, true);
    SkipLine(log, folder.reason, false);
    both("\r\n");
  }
  both_pages(kTotal);
  both_number(n);
  both(", ");
  both_pages(kNamed);
  both_number(named);
  both_pages(kNumbered);
  both_number(numbered);
  both_pages(kLeft);
  both_number(left);
  both(".\r\n");
  if (failed > 0) {
    both_pages(kFailedCount);
    both_number(failed);
    both(".\r\n");
  }
  Flush(log);
  if (close(log_fd) != 0) return kFailureStatus;
  ReadEnter(input);
  Flush(console);
  return failed > 0 ? kFailureStatus : 0;
}
