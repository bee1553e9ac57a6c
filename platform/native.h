// The seam between the portable services (channel.cpp, services_common.cpp)
// and the platform body under them. Only platform/ (and melotrim-preview's
// picture of a folder, foresight/picture.cpp) includes this header.
//
// Each call here is a system call or two and the translation of the
// system's error into a failure code (vocabulary/failure_codes.h); the rules that
// hold on every platform stay above the seam. Every service that the passes
// call is defined above it, so that a program can link another body of the
// folder's calls in place of the system's, as melotrim-preview links its
// picture of a folder.
//
// The body comes in two parts, each a file of its own per platform:
// - the console (console_posix.cpp, console_win32.cpp): NativeStandardHandles,
//   NativeWrite, NativeRead, CodeOffset;
// - the folder (folder_posix.cpp, folder_win32.cpp): everything else here.
// This header is the whole contract: a body, or a stand-in such as the
// preview's picture, defines every function declared below it, and
// nothing of services.h.
#pragma once

#include <string>

#include "platform/services.h"
#include "vocabulary/failure_codes.h"

// Hands `size` bytes to the system. Returns the number of bytes written;
// fewer than `size` is a failure. A standard output left non-blocking by the
// parent is waited for, not failed. POSIX: on standard output that is a
// terminal, the console's code page 866 bytes go out as UTF-8, and the
// count is of the bytes handed in whose characters went out whole.
int NativeWrite(NativeHandle handle, const unsigned char* bytes, int size);

// One read of up to `size` bytes. Returns 0 with `count` bytes (0 at the end
// of input or on a broken pipe), kReadInterrupted when Ctrl+C or Ctrl+Break
// interrupted a read of a console, or a failure code. A standard input left
// non-blocking by the parent is waited for, not read as its end.
IoResult NativeRead(NativeHandle handle, unsigned char* bytes, int size, int& count);

// The standard handles: output (kNoHandle when unusable) with whether it is a
// character device, and input (kNoHandle when unusable).
void NativeStandardHandles(NativeHandle& output, bool& output_device, NativeHandle& input);

// Opens the log file for writing only, held exclusively, creating it when
// it is missing and refusing what LogCreate refuses; then empties it
// (`empty`) or goes to its end. Returns 0 with the handle, or a failure
// code (the file is then untouched).
IoResult NativeLogOpen(const char* name, bool empty, NativeHandle& handle);

// Closes a handle that a create or an open gave. Returns false when the
// system reports that bytes did not reach the file.
bool NativeClose(NativeHandle handle);

// ---- The folder ----

// Starts the listing of the working directory for `listing.suffix` (which
// the body may use to list fewer entries; the caller tests it again) and
// gives its first entry: the name as the system gives it (code page 1251,
// control bytes unmasked) and whether the system's answers let it stand for
// a file (`plain`: no link, no special file, a name the program holds
// exactly and, on Windows, a name that holds no path character). Returns
// false, with nothing open, when the folder cannot be listed or gives no
// entry.
bool NativeListFirst(DirListing& listing, std::string& name, bool& plain);

// The next entry, as NativeListFirst gives it. Returns false at the end of
// the listing or when it fails.
bool NativeListNext(DirListing& listing, std::string& name, bool& plain);

// Releases the listing; `listing.native` becomes kNoHandle.
void NativeListClose(DirListing& listing);

// True when the name exists and is not a directory; false whenever the
// query fails.
bool NativeFileExists(const std::string& name);

// Renames without replacing an existing entry; `to` holds no 0x00 byte.
bool NativeRenameNoReplace(const std::string& from, const std::string& to);

// Opens an existing file for reading and writing, held exclusively. Returns
// 0 or a failure code.
IoResult NativeHeadOpen(OpenedFile& file, const std::string& name);

// Reads up to `size` bytes from the file's start. Returns 0 or a failure code.
IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count);

// Settles a stand-in rename step that a kill interrupted (see
// SettleInterruptedRename).
void NativeSettleInterruptedRename();

// ---- The undo's ----

// Opens an existing regular file for reading only, never through a link,
// held exclusively. Returns what it found; `failure` gets the code of a
// failed open.
ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure);

// Finds out how the working directory finds names (StartNameLookups).
NameLookups NativeStartNameLookups();

// What stands at `name`, as `lookups` finds names (NameLookups::StandAt).
NameStand NativeStandAt(const NameLookups& lookups, const std::string& name);
