// Counted fault injection, compiled only into test builds: a fault point
// stands before each checked native operation (every write-out of a channel,
// every read of standard input, the log's creation, the open and the read of
// a queued file, the undo's opens for reading) and, when its turn comes,
// makes that operation fail with the code the system would give. Release
// builds have none.
//
// The test build reads its plan from the environment:
//   MELOTRIM_FAULT=N    the Nth fault point fails, once
//   MELOTRIM_FAULT=N+   the Nth and every later fault point fail
//   MELOTRIM_FAULT_RECORD=FILE   on the first failure, FILE gets its code
//
// Apart from the counted points, and without ending the run:
//   MELOTRIM_NO_RENAME_WAYS=1   the POSIX rename has neither a no-replace
//                               rename nor hard links, as on exFAT through
//                               FUSE, and takes its third way
#pragma once

#include "vocabulary/failure_codes.h"

#ifdef MELOTRIM_FAULT_INJECTION

// Returns `code` when the operation at this point is to fail, else 0.
IoResult FaultAt(IoResult code);
#define FAULT_AT(code) FaultAt(code)

// True when the test asks for a file system without the first two ways of
// renaming without replacing.
bool FaultRenameWaysGone();
#define FAULT_RENAME_WAYS_GONE() FaultRenameWaysGone()

#else

#define FAULT_AT(code) 0
#define FAULT_RENAME_WAYS_GONE() false

#endif
