// The four-line failure report, for each kind of failure code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/run.h"

namespace {

std::string Report(int code, std::uint32_t address) {
  FILE* file = std::tmpfile();
  TextChannel console;
  console.handle = fileno(file);
  WriteFailureReport(console, RunFailure{code, address});
  ChannelWriteOut(console);
  char buf[512];
  ssize_t n = pread(fileno(file), buf, sizeof buf, 0);
  std::fclose(file);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

TEST(FailureReport, NamesTheKindAndMessageOfEachCode) {
  struct {
    int code;
    const char* line2;
  } cases[] = {
      {2, "EInOutError : File not found"},
      {5, "EInOutError : Access denied"},
      {6, "EInOutError : Invalid file handle"},
      {101, "EInOutError : Disk Full"},
      {106, "EInOutError : Invalid input"},
      {80, "Exception : Unknown Run-Time error : 080"},
      {1, "Exception : Unknown Run-Time error : 001"},
      {150, "Exception : Unknown Run-Time error : 150"},
      {1234, "Exception : Unknown Run-Time error : 1234"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.code, 0x4A2F0),
              "An unhandled exception occurred at $0004A2F0 :\r\n" + std::string(c.line2) + "\r\n  $0004A2F0\r\n\r\n");
  }
}

}  // namespace
