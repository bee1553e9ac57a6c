// Counted fault injection, compiled only into test builds: a fault point
// stands before each native operation and, when its turn comes, makes that
// operation fail as the system would. Release builds have none.
#pragma once

#ifdef MELOTRIM_FAULT_INJECTION

// True when the operation at this fault point is to fail.
bool FaultHit();

// The failure code that a failing open or read reports.
int FaultCode();

#define FAULT_POINT() FaultHit()
#define FAULT_CODE() FaultCode()

#else

#define FAULT_POINT() false
#define FAULT_CODE() 0

#endif
