// How a failed operation ends the run: the operation returns a failure code,
// the caller checks it at once, and a non-zero code unwinds to the run's one
// way out, which writes the failure report and ends the process with kFailureStatus (217).
//
// The failure codes themselves are named in vocabulary/failure_codes.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/services.h"
#include "vocabulary/failure_codes.h"

// A failed checked operation: its failure code and where it was checked.
struct RunFailure {
  IoResult code;          // the failure code
  std::uint32_t address;  // code offset of the check that found it
};

// Ends the run with `code`. Records the address it was called from, which is
// the check's own place in the code.
[[noreturn, gnu::noinline, gnu::cold]] void Fail(IoResult code);

// Checks an operation's result. Always inlined, so that the address Fail
// records lies in the function that made the check.
[[gnu::always_inline]] inline void Check(IoResult code) {
  if (code != 0) Fail(code);
}

// The report's message for a code that has a name of its own; empty for
// every other code.
std::string_view FailureMessage(IoResult code);

// Writes the four-line failure report to the console channel. Unchecked: the
// report is the last thing the run says, whatever becomes of it.
void WriteFailureReport(TextChannel& console, const RunFailure& failure);

// The one way out of a program: sets up the console, runs `steps` with the
// console, standard input and a closed log channel, and returns the exit
// status. A RunFailure thrown by the steps gives the failure report, the
// close of the log if the steps opened it, and kFailureStatus (217); otherwise 0. What the
// console still holds is written out at the end, unchecked.
int RunWithFailurePath(void (&steps)(TextChannel& console, LineInput& input, TextChannel& log));
