// melotrim-preview's one look at the real folder: read only, nothing
// changed, nothing made. The same verdicts as the folder part of the body
// (a body-internal header shares them), from one listing; the heads of
// files as the renaming pass would read them; whole contents compared. Its
// bodies are look_posix.cpp and look_win32.cpp.
//
// Natively, files are opened for reading with O_NOATIME where the system
// allows it, so that their access times stay too.
#pragma once

#include <string>
#include <vector>

#include "platform/services.h"
#include "rules/system_name_rules.h"
#include "vocabulary/failure_codes.h"
#include "vocabulary/name_fold.h"

// An entry of the working directory as the listing gives it.
struct LookedEntry {
  std::string name;  // code page 1251 (the ANSI code page on Windows), control bytes unmasked
  bool plain = false;  // the listing's verdict (NativeListNext's `plain`)
  EntryKind kind = EntryKind::kNone;  // file, directory, or special (a link, a FIFO, a socket, a device)
};

// The look's tables are large and live a short while, one after another
// (the picture, the run's log, the finish's plan, the predictions): memory
// freed by one is kept for the next rather than handed back to the system
// and taken again, a page fault a page (glibc: mallopt). Nothing to do on
// Windows, whose heap keeps freed blocks.
void KeepFreedMemory();

// Every entry of the working directory but "." and "..", in the order the
// listing gives them. Returns false when the folder cannot be listed.
bool LookAtFolder(std::vector<LookedEntry>& entries);

// What the renaming pass's open of a file would find, and its head.
enum class HeadLook : unsigned char {
  kRead,        // opened and read: `count` bytes of its head
  kReadOnly,    // no write permission (Windows: the read-only attribute): the open is refused, kAccessDenied
  kHeld,        // another running program holds it: the open is refused, kAccessDenied
  kUnreadable,  // the open or the read fails otherwise: `failure` has the code
};

// Looks at the file `name` and reads up to `size` bytes of its start, as
// HeadOpen and HeadRead would, but for reading only. `failure` is the code
// the pass's open or read would give (0 for kRead).
HeadLook LookAtHead(const std::string& name, unsigned char* buffer, int size, int& count, IoResult& failure);

// True when the two files hold the same bytes; false when they differ or
// either cannot be read.
bool LookSameContents(const std::string& a, const std::string& b);

// The entry that a start of melotrim would take away before its passes, as
// it settles a stand-in rename step that a kill interrupted (POSIX: the new
// name of the step, when the step is to be taken back); empty when there is
// none (always on Windows, whose renames need no stand-in).
std::string LookAtInterruptedRename();

// What LogCreate would answer for the log `name` now: 0, or the failure
// code that would end the run at its start. `held`: it fails because
// another program holds the log.
IoResult LookAtLog(const char* name, bool& held);

// How the folder compares names: Windows, the ANSI code page's upper-case
// fold; POSIX, the code page 1251 fold when a listed name spelled in
// capitals finds an entry that the listing does not hold (the folder
// ignores letter case), else none.
NameFold LookNameFold(const std::vector<LookedEntry>& entries);

// Whether the system would refuse `name` as a new name in this folder, after
// the model of its rules (rules/system_name_rules.h): POSIX, the UTF-8
// bytes against the folder's limit; Windows, the name's and the whole
// path's length in UTF-16 units, device names, a closing dot or space.
NameRefusal LookNameRefusal(const std::string& name);
