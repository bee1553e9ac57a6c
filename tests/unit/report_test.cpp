// The four-line failure report, for each kind of failure code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frame/failure_path.h"
#include "test_io.h"

namespace {

std::string Report(int code, std::uint32_t address) {
  TempFile file;
  TextChannel console;
  console.handle = file.fd();
  WriteFailureReport(console, RunFailure{code, address});
  EXPECT_EQ(ChannelWriteOut(console), 0);
  return file.Contents();
}

TEST(FailureReport, NamesTheKindAndMessageOfEachCode) {
  struct {
    int code;
    const char* line2;
  } cases[] = {
      {kFileNotFound, "EInOutError : File not found"},
      {kAccessDenied, "EInOutError : Access denied"},
      {kInvalidHandle, "EInOutError : Invalid file handle"},
      {kDiskFull, "EInOutError : Disk Full"},
      {kInvalidInput, "EInOutError : Invalid input"},
      {80, "Exception : Unknown Run-Time error : 080"},
      {1, "Exception : Unknown Run-Time error : 001"},
      {kWriteProtected, "Exception : Unknown Run-Time error : 150"},
      {1234, "Exception : Unknown Run-Time error : 1234"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.code, 0x4A2F0),
              "An unhandled exception occurred at $0004A2F0 :\r\n" + std::string(c.line2) + "\r\n  $0004A2F0\r\n\r\n");
  }
}

}  // namespace
