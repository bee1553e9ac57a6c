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
//                               FUSE, and takes its third way, the
//                               reservation
//   MELOTRIM_NO_RENAME_WAYS=link  it has no no-replace rename but has hard
//                               links, as on NTFS through ntfs-3g, and takes
//                               its second way, link and unlink
//   MELOTRIM_NAME_MAX=N         the folder takes names of at most N bytes
//   MELOTRIM_LISTING_ORDER=reverse  each listing gives its entries in the
//                               reverse of the folder's order
//   MELOTRIM_LISTING_ORDER=N    each listing gives them shuffled by the
//                               seed N (1 or more), the same for the same
//                               folder and seed: the order a folder lists
//                               its names in is not known in advance
#pragma once

#include "vocabulary/failure_codes.h"

#ifdef MELOTRIM_FAULT_INJECTION

// Returns `code` when the operation at this point is to fail, else 0.
IoResult FaultAt(IoResult code);
#define FAULT_AT(code) FaultAt(code)

// How many of the POSIX rename's ways the test takes away: 0 none, 1 the
// no-replace rename (MELOTRIM_NO_RENAME_WAYS=link), 2 that and hard links
// (MELOTRIM_NO_RENAME_WAYS=1).
int FaultRenameWaysGone();
#define FAULT_RENAME_WAYS_GONE() FaultRenameWaysGone()

// The longest name in bytes that the test says the folder takes; 0: as the
// system says.
long FaultNameMax();
#define FAULT_NAME_MAX() FaultNameMax()

// The listing order the test forces: 0 the folder's own, -1 reversed, N
// shuffled by the seed N.
long FaultListingOrder();
#define FAULT_LISTING_ORDER() FaultListingOrder()

#else

#define FAULT_AT(code) 0
#define FAULT_RENAME_WAYS_GONE() 0
#define FAULT_NAME_MAX() 0L
#define FAULT_LISTING_ORDER() 0L

#endif
