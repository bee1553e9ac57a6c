// The seam between the portable services (channel.cpp, services_common.cpp)
// and the platform body under them. Only platform/ includes this header.
//
// Each call here is a system call or two and the translation of the
// system's error into a failure code (vocabulary/failure_codes.h); the rules that
// hold on every platform stay above the seam.
#pragma once

#include <string>

#include "platform/services.h"
#include "vocabulary/failure_codes.h"

// Hands `size` bytes to the system. Returns the number of bytes written;
// fewer than `size` is a failure. A standard output left non-blocking by the
// parent is waited for, not failed.
int NativeWrite(NativeHandle handle, const unsigned char* bytes, int size);

// One read of up to `size` bytes. Returns 0 with `count` bytes (0 at the end
// of input or on a broken pipe), kReadInterrupted when Ctrl+C or Ctrl+Break
// interrupted a read of a console, or a failure code. A standard input left
// non-blocking by the parent is waited for, not read as its end.
IoResult NativeRead(NativeHandle handle, unsigned char* bytes, int size, int& count);

// The standard handles: output (kNoHandle when unusable) with whether it is a
// character device, and input (kNoHandle when unusable).
void NativeStandardHandles(NativeHandle& output, bool& output_device, NativeHandle& input);

// Creates or empties the log file for writing only, held exclusively.
// Returns 0 with the handle, or a failure code (the file is then untouched).
IoResult NativeLogCreate(const char* name, NativeHandle& handle);

// Opens the existing log for writing at its end, with the checks and the
// hold of NativeLogCreate; nothing is emptied. Returns 0 with the handle,
// or a failure code.
IoResult NativeLogAppend(const char* name, NativeHandle& handle);

// Closes a handle that a create or an open gave. Returns false when the
// system reports that bytes did not reach the file.
bool NativeClose(NativeHandle handle);

// Renames without replacing an existing entry; `to` holds no 0x00 byte.
bool NativeRenameNoReplace(const std::string& from, const std::string& to);

// Opens an existing file for reading and writing, held exclusively. Returns
// 0 or a failure code.
IoResult NativeHeadOpen(OpenedFile& file, const std::string& name);

// Reads up to `size` bytes from the file's start. Returns 0 or a failure code.
IoResult NativeHeadRead(OpenedFile& file, unsigned char* buffer, int size, int& count);

// ---- The undo's ----

// Opens an existing regular file for reading only, never through a link,
// held exclusively. Returns what it found; `failure` gets the code of a
// failed open.
ReadOpenOutcome NativeReadOpen(OpenedFile& file, const std::string& name, IoResult& failure);
