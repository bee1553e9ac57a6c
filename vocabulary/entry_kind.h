// What a name stands for in the working directory, the listing's verdict:
// a regular file, a directory, or an entry that stands for no file (a
// link, never followed; on Linux a FIFO, a socket or a device; on Windows a
// name-surrogate reparse point: a symbolic link or a junction). A failed
// query gives none. Shared by the platform's services and the pure rules
// over what a system tells of an entry (rules/windows_entry_rules.h).
#pragma once

enum class EntryKind { kNone, kFile, kDirectory, kSpecial };
