#include "frame/failure_path.h"

#include <cstdio>

void Fail(IoResult code) {
  throw RunFailure{code, CodeOffset(__builtin_return_address(0))};
}

std::string_view FailureMessage(IoResult code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "Access denied";
    case kInvalidHandle: return "Invalid file handle";
    case kReadPastEnd: return "Read past end of file";
    case kDiskFull: return "Disk Full";
    case kFileNotAssigned: return "File not assigned";
    case kFileNotOpen: return "File not open";
    case kFileNotOpenForOutput: return "File not open for output";
    case kInvalidInput: return "Invalid input";
    default: return {};
  }
}

void WriteFailureReport(TextChannel& console, const RunFailure& failure) {
  char address[9];
  std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(failure.address));
  std::string_view kind = "EInOutError";
  std::string_view message = FailureMessage(failure.code);
  char unknown[48];
  if (message.empty()) {
    kind = "Exception";
    int n = std::snprintf(unknown, sizeof unknown, "Unknown Run-Time error : %03d", failure.code);
    message = std::string_view(unknown, static_cast<std::size_t>(n));
  }

  // Unchecked: a console that cannot take the report has nothing else to
  // tell; the exit status still says that the run failed.
  (void)ChannelWrite(console, "An unhandled exception occurred at $");
  (void)ChannelWrite(console, address);
  (void)ChannelWrite(console, " :");
  (void)ChannelLineEnd(console);
  (void)ChannelWrite(console, kind);
  (void)ChannelWrite(console, " : ");
  (void)ChannelWrite(console, message);
  (void)ChannelLineEnd(console);
  (void)ChannelWrite(console, "  $");
  (void)ChannelWrite(console, address);
  (void)ChannelLineEnd(console);
  (void)ChannelLineEnd(console);
}

int RunWithFailurePath(void (&steps)(TextChannel& console, LineInput& input, TextChannel& log)) {
  TextChannel console;
  LineInput input;
  TextChannel log;  // closed until the steps create it
  StartConsole(console, input);

  int status = 0;
  try {
    steps(console, input, log);
  } catch (const RunFailure& failure) {
    WriteFailureReport(console, failure);
    // What the log still holds goes to the file. If that fails too, the
    // report already says why the run ended, and the process's end closes
    // the file.
    if (log.handle != kNoHandle) (void)LogClose(log);
    status = kFailureStatus;
  }
  // Text still held for a redirected standard output; nothing is left to
  // report a failure to.
  (void)ChannelWriteOut(console);
  return status;
}
