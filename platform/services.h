// What the program needs of the operating system, in the program's own terms.
//
// The rules that hold on every platform (buffering, line input, what a
// channel looks like when it opens, which listed entries match and may
// stand, what a rename refuses, the fault points of test builds) are
// written once, in channel.cpp and services_common.cpp, and every service
// that the passes call is defined there. Under them, one body per platform
// holds the system calls and the translation of the system's errors, in two
// parts: the console (console_posix.cpp or console_win32.cpp) and the
// folder (folder_posix.cpp or folder_win32.cpp), picked by the build. Their
// seam is platform/native.h. melotrim-preview links its picture of a folder
// (foresight/picture.cpp) in place of the folder part.
//
// Failure codes (vocabulary/failure_codes.h): every checked operation returns
// an IoResult, 0 on success or a failure code; each contract below names the
// codes it gives. Results marked [[nodiscard]] must be checked as soon as
// they return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/folder_spellings.h"
#include "vocabulary/entry_kind.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_fold.h"
#include "vocabulary/numbered_names.h"

// A file descriptor or DIR* on POSIX, a HANDLE on Windows.
using NativeHandle = std::intptr_t;
// The one "nothing open" value of every handle the services keep.
constexpr NativeHandle kNoHandle = -1;
// A channel on this handle drops every byte it is handed, as if written:
// melotrim-preview runs the passes with both channels on it. No system
// gives it for a file or a standard handle.
constexpr NativeHandle kDiscardHandle = -2;

constexpr int kChannelBufferSize = 256;
constexpr int kLineBufferSize = 256;

// A buffered output channel: the console (standard output) or the log file.
struct TextChannel {
  NativeHandle handle = kNoHandle;          // where the bytes go; kNoHandle: not open
  bool device = false;                      // an interactive device: write out at every end of a write
  int held = 0;                             // bytes waiting in `buffer`
  unsigned char buffer[kChannelBufferSize];  // bytes not yet handed to the system
  std::string* kept = nullptr;              // on kDiscardHandle: where the dropped bytes are kept, if anywhere
};

// Standard input, read a line at a time through a buffer kept between lines.
struct LineInput {
  NativeHandle handle = kNoHandle;         // standard input; kNoHandle: unusable
  int next = 0;                            // first byte of `buffer` not yet taken
  int filled = 0;                          // bytes in `buffer`
  bool skip_lf = false;                    // a CR ended the last line at the buffer's end
  unsigned char buffer[kLineBufferSize];   // bytes read but not yet taken
};

// A file open for reading: a queued file during its head read, and the
// files the undo reads (the run's log whole, the head of a file at a shared
// name).
struct OpenedFile {
  NativeHandle handle = kNoHandle;  // the open file
  std::int64_t size = -1;           // its size at the open, where the platform tells it; -1: unknown
};

// A listing of the working directory in progress.
struct DirListing {
  NativeHandle native = kNoHandle;  // the platform's listing; kNoHandle: none open
  const char* suffix = nullptr;     // names must end with this

  // A failure that ends the run inside a pass leaves its listing open.
  ~DirListing();
};

// ---- Process set-up ----

// Sets up the console channel on standard output and the line input on
// standard input. The device flag is set when standard output is a character
// device. An unusable standard handle gives kNoHandle, so that its first use
// fails (kInvalidHandle on input, kDiskFull on output). Cannot fail.
void StartConsole(TextChannel& console, LineInput& input);

// The offset of a code address from the start of the program's image, the
// same for every run of one build of the program.
std::uint32_t CodeOffset(const void* address);

// ---- Text channels ----

// Adds the bytes to the channel (0x00 included). Returns 0, or kDiskFull
// when writing out a full buffer fails or is short.
[[nodiscard]] IoResult ChannelWrite(TextChannel& channel, std::string_view bytes);

// Closes a write that has no line end: a device channel writes out what it
// holds. Returns 0 or kDiskFull.
[[nodiscard]] IoResult ChannelEndWrite(TextChannel& channel);

// Adds CR LF, then acts as an end of a write. Returns 0 or kDiskFull.
[[nodiscard]] IoResult ChannelLineEnd(TextChannel& channel);

// Writes out everything the channel holds. Returns 0 or kDiskFull. What could not
// be written stays held; what was written is gone from the buffer.
[[nodiscard]] IoResult ChannelWriteOut(TextChannel& channel);

// ---- Log file ----

// Creates the file, or empties an existing one, for writing only, and holds it
// exclusively while open. A read-only file, a directory, a file that another
// running program holds, and an entry that would lead the writes to another
// name (a symbolic link, dangling or not; a file with a second hard link; on
// Linux a FIFO, a socket or a device; on Windows also a hidden or system
// file) give kAccessDenied and are left untouched, nothing outside the
// folder opened. Returns 0, kAccessDenied, or the code of the system's
// refusal (kInvalidFilename, kNoSpaceOnOpen, kWriteProtected, ...); on
// failure the channel stays closed.
[[nodiscard]] IoResult LogCreate(TextChannel& log, const char* name);

// Writes out everything held, then closes the file. Returns 0 or kDiskFull. When
// the write-out fails, the file stays open with the unwritten bytes held, so
// that the failure path's own LogClose gives them one more try.
[[nodiscard]] IoResult LogClose(TextChannel& log);

// ---- Line input ----

// Reads one line from standard input and discards it. LF, CR, and CR LF end
// a line; a 0x1A byte ends it without being taken, so every later line input
// returns at once too. End of input and a broken pipe are no failure.
// Returns 0 or the failure code of the read (kInvalidHandle for an unusable
// input).
[[nodiscard]] IoResult ReadLine(LineInput& input);

// ---- Directory listing ----

// An entry that the listing yields: its name and whether it may stand for a
// file of this folder. It may not when the system gives it under a name
// that leads elsewhere or that the program cannot hold exactly, or when it
// is no plain file or folder of its own: a link (never followed), on Linux a
// FIFO, a socket or a device, on Windows a name that Windows may open as a
// device ("aux.mid._mlt_", vocabulary/name_rules.h). A name holding a byte 0x01 to 0x1F is given
// with '?' in their place and may not stand either, so that no CR, LF or
// escape from a name reaches the console or the log. An entry that may not
// stand gets no file operation: the passes report it as not found.
struct ListedEntry {
  std::string name;        // as the program writes it and hands it back (code page 1251)
  bool may_stand = false;  // may stand for a file here; a folder may too (the existence test says no)
};

// Starts listing the working directory for entries whose name ends with
// `suffix` (a literal; ASCII letters compared without regard to case), every
// kind of entry included. Returns true with the first entry; false when
// nothing matches or the directory cannot be listed (nothing to close).
bool ListFirst(DirListing& listing, const char* suffix, ListedEntry& entry);

// Returns true with the next matching entry; false at the end of the
// listing or when it fails.
bool ListNext(DirListing& listing, ListedEntry& entry);

// Releases a listing that ListFirst started.
void ListClose(DirListing& listing);

// ---- Single entries ----

// True when the name exists and is not a directory; false for a directory
// and whenever the query fails. A name holding 0x00 is taken up to it. For
// a listed entry, ask only when it may stand for a file (ListedEntry).
bool FileExists(const std::string& name);

// Renames `from` to `to` in the working directory, never replacing an
// existing entry. Returns true on success, false when `to` exists or the
// system refuses. A target name holding a 0x00 byte is refused (the system
// would take only the part before it), and so is a name longer than the
// folder takes (on Linux, its UTF-8 bytes against the folder's limit, asked
// once), with no system call made for it. Where the file system has no
// rename that refuses to replace (NTFS or exFAT through FUSE), the rename
// takes a stand-in way, link and unlink or, without hard links, an
// exclusive create of `to` and a rename onto it; each step is written down
// first, so that a kill in between leaves what SettleInterruptedRename
// settles. A way that the file system refused once is not tried again.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Settles a rename step of a stand-in way (RenameNoReplace) that a kill
// interrupted: the step's middle state (the old name still there and the
// new name the step made beside it) is taken back, a finished step is left
// finished, and the step's record is deleted. Only a record of ours is
// acted on, and nothing but the name the step made is ever removed. Call it
// right after taking the run's log, whose lock keeps every other copy of
// the programs out; it writes nothing to any channel. Cannot fail: what it
// cannot settle stays for the next start. Windows renames without a
// stand-in way, so there it does nothing.
void SettleInterruptedRename();

// Opens an existing file for reading and writing, held exclusively. A
// read-only file or a file another program holds gives kAccessDenied, a
// missing file kFileNotFound, another refusal its code.
// On Linux a link is not followed and anything but a regular file is
// refused (an entry swapped after the listing gave it).
[[nodiscard]] IoResult HeadOpen(OpenedFile& file, const std::string& name);

// Reads up to `size` bytes from where the last read of the file ended (its
// start, at the first read); `count` gets the number delivered (fewer at the
// end of the file, which is no failure).
// Returns 0 or the failure code of the read (kDeviceFailure for most).
[[nodiscard]] IoResult HeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count);

// Closes the file. Cannot fail.
void HeadClose(OpenedFile& file);

// ---- The undo's services (melotrim-undo) ----

// True when `name` is a plain name of an entry in the working directory, one
// that the programs make or take: not empty, not "." or "..", no 0x00, no
// control byte and no '/' (on Windows also no '\' or ':', looked for among
// the single-byte characters of the ANSI code page, no dot or space at its
// end, which Windows cuts, and no device name such as "con.mid"). Asks the
// system nothing (vocabulary/name_rules.h).
bool IsPlainName(std::string_view name);

// What a name stands for in the working directory: EntryKind
// (vocabulary/entry_kind.h).

// What an open for reading found at a name.
enum class ReadOpenOutcome {
  kOpened,     // a regular file, now open and held
  kMissing,    // no entry has the name
  kDirectory,  // a directory
  kLink,       // a symbolic link (on Windows also a junction: a reparse point that is a name surrogate), not followed
  kNotAFile,   // neither a regular file nor a directory: a FIFO, a socket, a device
  kHeld,       // another running program holds the file
  kFailed,     // the open failed otherwise; `failure` gives its code
};

// Opens an existing regular file for reading only, never through a link,
// held exclusively as LogCreate holds its file, so that no other program
// can open it while the undo reads it and no one can write it before the
// undo is done; a read-only file is opened too. On kOpened, `file.size` is
// the file's size at the open (-1 where the system does not tell it).
[[nodiscard]] ReadOpenOutcome ReadOpen(OpenedFile& file, const std::string& name, IoResult& failure);

// What stands at a name in the working directory, and whether that entry is
// spelled exactly so, byte for byte. Only a folder that ignores letter case
// finds an entry spelled otherwise.
struct NameStand {
  EntryKind kind = EntryKind::kNone;
  bool exact = false;  // the entry's real name is the name asked for
};

// How the working directory finds names, found out once before the undo's
// first look at one, and held by the undo while it works.
struct NameLookups {
  // Two names stand for the same entry when their bytes, each mapped
  // through it, are equal. Windows: the letters of the ANSI code page map
  // to upper case, whose difference the file system ignores (in a
  // double-byte code page, the ASCII letters only). POSIX: every byte is
  // itself, unless the folder finds names without regard to letter case
  // (an NTFS or exFAT disk through FUSE); then the code page 1251 case fold.
  NameFold fold = NameFold::Identity();
  // POSIX, in a folder that ignores letter case: the entries' real
  // spellings, from one listing, kept up to date through Renamed (no step
  // lists the folder again). Windows asks the system for each name.
  std::optional<FolderSpellings> spellings;

  // What stands at `name`. Windows asks the entry's name of the system
  // (never its short name); a name holding '?' or '*' finds nothing there.
  NameStand StandAt(const std::string& name) const;

  // The entry at `from` was renamed to `to`: the spellings follow.
  void Renamed(std::string_view from, std::string_view to);
};

// Finds out how the working directory finds names. POSIX: the run's log,
// which the undo holds open, is looked for under its name in capitals;
// found while the listing holds no entry so spelled, the folder ignores
// letter case.
NameLookups StartNameLookups();

// ---- melotrim-finish's services ----

// Opens an existing log for writing at its end, held as LogCreate holds its
// file, and refusing all that LogCreate refuses (a link, a second hard
// link, a read-only file, ...); nothing in it is emptied. A missing file is
// created. Returns 0, kAccessDenied, or the code of the system's refusal;
// on failure the channel stays closed.
[[nodiscard]] IoResult LogAppend(TextChannel& log, const char* name);

// The limits a name keeps in the working folder (vocabulary/numbered_names.h):
// Linux 255 bytes of the UTF-8 disk name; Windows 255 UTF-16 units, and a
// whole path of at most 259 with the folder's path. Cannot fail: a folder
// whose path Windows does not give gets limits no name fits.
NameLimits FolderNameLimits();
