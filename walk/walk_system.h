// What the walks need of the system beyond the services of platform/: the
// tree of folders below the working directory, the programs that stand
// beside this one started as child processes in a folder, the working
// directory moved for the look, and the walk's own log.
//
// The walk's own files go through these calls, never through the folder
// part of platform/ (platform/native.h): the look links the preview's
// picture of a folder in that part's place. One body per platform:
// walk_system_posix.cpp, walk_system_win32.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

#ifdef _WIN32
using FolderPath = std::wstring;  // the folder's full path, as CreateProcessW and SetCurrentDirectoryW take it
#else
using FolderPath = std::string;   // the folder's path from the working directory, in its disk (UTF-8) names
#endif

// Why the walk does not enter a folder below.
enum class SkipReason {
  kLink,        // a symbolic link (on Windows a name surrogate: a link, a junction, a mounted volume)
  kVolume,      // POSIX: a mount point, another file system
  kUnreadable,  // it cannot be listed
  kLongPath,    // Windows: a path longer than a program's working directory may be
  kName,        // a name the programs cannot hold exactly in code page 1251, or with a control byte
};

// A folder the walk works in.
struct WalkFolder {
  std::string shown;   // its path from the working directory, code page 1251, "." for the working directory
  FolderPath path;     // how the system finds it
  long long mids = 0;    // its *.mid entries that are not folders
  long long queued = 0;  // its *._mlt_ entries that are not folders
};

struct SkippedFolder {
  std::string shown;
  SkipReason reason;
};

// Finds every folder below the working directory, itself included, in
// walking order: a folder, then each folder in it by its name's bytes,
// depth first. With `all` false only the folders holding *.mid or *._mlt_
// entries (any kind of entry but a folder, letter case ignored) are given.
// A link is never followed and a mount point never crossed: each such
// folder (and any other the walk cannot enter) goes to `skipped`, nothing
// below it looked at. Cannot fail: what cannot be listed is skipped.
void FindFolders(bool all, std::vector<WalkFolder>& folders, std::vector<SkippedFolder>& skipped);

// How a child process ended.
struct ChildEnd {
  bool started = false;  // false: the program could not be started (missing beside this one)
  bool exited = false;   // ended by itself (not killed by a signal)
  int status = 0;        // its exit status, when it exited
};

// Runs the program `name` ("melotrim", ...; ".exe" added on Windows) that
// stands beside this one, started in `folder` as if started there by hand:
// its working directory the folder, its standard input a pipe holding two
// line ends and then its end (the Enters it waits for), its standard
// output a pipe whose every line (without its CR LF) goes to `line`, its
// standard error this program's. Never searches for the program: the path
// is this program's own folder. Returns once the program has ended.
ChildEnd RunBeside(const char* name, const WalkFolder& folder, const std::function<void(std::string_view)>& line);

// Takes the next block of a child's output: each whole line (without its
// CR LF) goes to `line`, through the programs' one splitter of lines
// (vocabulary/crlf_lines.h); the start of a line the block cut stays in
// `pending` for the next block. At the child's end, what `pending` holds
// goes to `line` as the last line.
void TakeChildOutput(std::string& pending, std::string_view block, const std::function<void(std::string_view)>& line);

// Makes `folder` the working directory, for the look. Returns false when it
// cannot (the folder has changed since it was found): the working
// directory then stays.
bool EnterFolder(const WalkFolder& folder);

// Goes back to the working directory the program started in.
void LeaveFolder();

// Creates or empties the walk's log `name` in the working directory, as
// LogCreate does (held exclusively, never through a link, a read-only file
// refused). Returns 0 or a failure code; on failure the channel stays closed.
[[nodiscard]] IoResult WalkLogCreate(TextChannel& log, const char* name);

// Writes out what the log holds and closes it. Returns 0 or kDiskFull.
[[nodiscard]] IoResult WalkLogClose(TextChannel& log);
