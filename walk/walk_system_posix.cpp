// The walks' own calls on Linux (walk_system.h). Folders are opened one
// name at a time from the folder the program started in, each with
// O_NOFOLLOW and on the start's file system, so that no link swapped in
// after the listing, and no mount, leads a child elsewhere.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "rules/disk_names_posix.h"
#include "vocabulary/names.h"
#include "walk/tree_order.h"
#include "walk/walk_system.h"

namespace {

constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder the program started in, held open from the first use on.
struct Start {
  int fd = -1;
  dev_t device = 0;
};

const Start& StartFolder() {
  static const Start start = [] {
    Start s;
    s.fd = open(".", kFolderOpen);
    struct stat st;
    if (s.fd >= 0 && fstat(s.fd, &st) == 0) s.device = st.st_dev;
    return s;
  }();
  return start;
}

// Opens the folder at `path` ("." or names joined by '/') from the start,
// one name at a time, never through a link or onto another file system.
// Returns the descriptor, or -1.
int OpenFolder(const std::string& path) {
  const Start& start = StartFolder();
  int fd = start.fd < 0 ? -1 : fcntl(start.fd, F_DUPFD_CLOEXEC, 0);
  if (path == ".") return fd;
  std::size_t from = 0;
  while (fd >= 0 && from <= path.size()) {
    std::size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    int next = openat(fd, path.substr(from, to - from).c_str(), kFolderOpen);
    close(fd);
    fd = next;
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != start.device)) {
      close(fd);
      fd = -1;
    }
    from = to + 1;
  }
  return fd;
}

// Masks each control byte of a name with '?', so that no CR, LF or escape
// reaches the console or the log. Returns whether there was one.
bool MaskControlBytes(std::string& name) {
  bool masked = false;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = '?';
      masked = true;
    }
  }
  return masked;
}

void Visit(int fd, const std::string& shown, const std::string& path, bool all, std::vector<WalkFolder>& folders,
           std::vector<SkippedFolder>& skipped) {
  DIR* dir = fdopendir(fd);  // takes fd
  if (dir == nullptr) {
    close(fd);
    skipped.push_back({shown, SkipReason::kUnreadable});
    return;
  }
  struct stat own;
  dev_t device = fstat(dirfd(dir), &own) == 0 ? own.st_dev : 0;
  WalkFolder folder;
  folder.shown = shown;
  folder.path = path;
  std::vector<FoundFolder<std::string>> below;
  while (struct dirent* entry = readdir(dir)) {
    std::string disk = entry->d_name;
    if (disk == "." || disk == "..") continue;
    // The listing's kind spares a status of each file: a folder (for its
    // device), a link (for what it leads to) and an entry of a kind the file
    // system does not give are asked of the system.
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
      // The passes' own listing test, on the disk name: the suffixes are ASCII.
      if (EndsWithIgnoringCase(disk, kMidSuffix)) ++folder.mids;
      else if (EndsWithIgnoringCase(disk, kQueueSuffix)) ++folder.queued;
      continue;
    }
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing
    bool link_to_folder = false;
    if (S_ISLNK(st.st_mode)) {
      struct stat target;
      link_to_folder = fstatat(dirfd(dir), entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    if (S_ISDIR(st.st_mode) || link_to_folder) {
      FoundFolder<std::string> b;
      b.name = disk;
      b.exact = ProgramName(entry->d_name, b.shown_name);
      if (MaskControlBytes(b.shown_name)) b.exact = false;
      b.link = link_to_folder;
      b.other_volume = st.st_dev != device;
      below.push_back(std::move(b));
      continue;
    }
    // The passes' own listing test, on the disk name: the suffixes are ASCII.
    if (EndsWithIgnoringCase(disk, kMidSuffix)) ++folder.mids;
    else if (EndsWithIgnoringCase(disk, kQueueSuffix)) ++folder.queued;
  }
  if (all || folder.mids + folder.queued > 0) folders.push_back(folder);

  WalkBelow(below, shown, '/', skipped, [&](const FoundFolder<std::string>& b, const std::string& child_shown) {
    int child = openat(dirfd(dir), b.name.c_str(), kFolderOpen);
    struct stat st;
    if (child >= 0 && (fstat(child, &st) != 0 || st.st_dev != device)) {
      close(child);
      child = -1;
    }
    if (child < 0) {
      skipped.push_back({child_shown, SkipReason::kUnreadable});
      return;
    }
    Visit(child, child_shown, path == "." ? b.name : path + "/" + b.name, all, folders, skipped);
  });
  closedir(dir);
}

// This program's own folder, with a '/' at its end; empty when unknown.
std::string OwnFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

void FindFolders(bool all, std::vector<WalkFolder>& folders, std::vector<SkippedFolder>& skipped) {
  int fd = OpenFolder(".");
  if (fd < 0) {
    skipped.push_back({".", SkipReason::kUnreadable});
    return;
  }
  Visit(fd, ".", ".", all, folders, skipped);
}

ChildEnd RunBeside(const char* name, const WalkFolder& folder, const std::function<void(std::string_view)>& line) {
  ChildEnd end;
  std::string folder_of_programs = OwnFolder();
  if (folder_of_programs.empty()) return end;
  std::string program = folder_of_programs + name;
  if (access(program.c_str(), X_OK) != 0) return end;
  int dir = OpenFolder(folder.path);
  if (dir < 0) return end;
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    close(dir);
    return end;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(dir);
    close(input[0]);
    close(input[1]);
    return end;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until the program runs.
    if (fchdir(dir) != 0 || dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    char* argv[] = {program.data(), nullptr};
    execv(program.c_str(), argv);
    _exit(127);
  }
  close(dir);
  close(input[0]);
  close(output[1]);
  if (pid < 0) {
    close(input[1]);
    close(output[0]);
    return end;
  }
  end.started = true;
  // Both Enters at once: two bytes always fit in an empty pipe. A program
  // that has ended already gives EPIPE (SIGPIPE is ignored by the console's start).
  (void)!write(input[1], "\n\n", 2);
  close(input[1]);

  std::string pending;
  char block[4096];
  for (;;) {
    ssize_t n = read(output[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    TakeChildOutput(pending, std::string_view(block, static_cast<std::size_t>(n)), line);
  }
  if (!pending.empty()) line(pending);
  close(output[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return end;
  }
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  if (end.exited && end.status == 127) end.started = false;  // execv failed
  return end;
}

bool EnterFolder(const WalkFolder& folder) {
  int fd = OpenFolder(folder.path);
  if (fd < 0) return false;
  bool entered = fchdir(fd) == 0;
  close(fd);
  return entered;
}

void LeaveFolder() { (void)!fchdir(StartFolder().fd); }

IoResult WalkLogCreate(TextChannel& log, const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    switch (errno) {
      case ENOSPC: return kNoSpaceOnOpen;
      case EROFS: return kWriteProtected;
      default: return kAccessDenied;  // a link, a folder, a read-only file, no right to write
    }
  }
  struct stat st;
  // Only a file of its own: a second hard link would lead the writes to another name.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ftruncate(fd, 0) != 0) {
    close(fd);
    return kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  log.handle = fd;
  log.device = false;
  log.held = 0;
  return 0;
}

IoResult WalkLogClose(TextChannel& log) {
  IoResult result = ChannelWriteOut(log);
  if (result != 0) return result;
  bool closed = close(static_cast<int>(log.handle)) == 0;
  log.handle = kNoHandle;
  return closed ? 0 : kDiskFull;
}
