// How a failed operation ends the run: the operation returns a failure code,
// the caller checks it at once, and a non-zero code unwinds to the run's one
// way out, which writes the failure report.
#pragma once

#include <cstdint>

// A failed checked operation: its failure code and where it was checked.
struct RunFailure {
  int code;               // the failure code (101 disk full, 5 access denied, ...)
  std::uint32_t address;  // code offset of the check that found it
};

// Ends the run with `code`. Records the address it was called from, which is
// the check's own place in the code.
[[noreturn, gnu::noinline, gnu::cold]] void Fail(int code);

// Checks an operation's result. Always inlined, so that the address Fail
// records lies in the function that made the check.
[[gnu::always_inline]] inline void Check(int code) {
  if (code != 0) Fail(code);
}
