// The failure codes, named once: the number that a failed checked operation
// returns and that the failure report shows. The platform bodies translate
// the system's errors into them right after the failing call. Plain C++, no
// system header.
#pragma once

// What a checked operation returns: 0 on success, or one of the failure
// codes below. The contracts name the codes an operation can give.
using IoResult = int;

// ---- Codes the failure report knows by name ("EInOutError") ----
constexpr int kFileNotFound = 2;
constexpr int kInvalidFilename = 3;  // also: a path that leads nowhere
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;  // also: a sharing violation, a lock held by another opener
constexpr int kInvalidHandle = 6;
constexpr int kReadPastEnd = 100;
constexpr int kDiskFull = 101;  // any failed or short write, whatever the system said
constexpr int kFileNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForOutput = 105;
constexpr int kInvalidInput = 106;

// ---- Codes the report shows as numbers ("Exception : Unknown Run-Time error") ----
constexpr int kNotEnoughMemory = 8;
constexpr int kInvalidParameter = 87;
constexpr int kNoSpaceOnOpen = 112;  // the disk is full when a file is created
// The system's device errors 19..31 become 150..162.
constexpr int kDeviceErrorShift = 131;
constexpr int kWriteProtected = 19 + kDeviceErrorShift;   // 150
constexpr int kDeviceNotReady = 21 + kDeviceErrorShift;   // 152
constexpr int kDeviceFailure = 31 + kDeviceErrorShift;    // 162, the general device failure

// No failure: a read of standard input that Ctrl+C or Ctrl+Break
// interrupted at a console. The system's default handler ends the process a
// moment later; the line input reads again meanwhile, so that the wait never
// ends as if the input had ended (which would let the run go on).
constexpr int kReadInterrupted = -1;

// The exit status of a run that a failure ended.
constexpr int kFailureStatus = 217;
