// Output buffering and line input: the same on every platform. Only the one
// write and the one read underneath come from the platform body.
#include <cstring>

#include "vocabulary/failure_codes.h"
#include "platform/fault.h"
#include "platform/native.h"
#include "platform/services.h"

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;

// Hands the held bytes to the system. Bytes that the system took are gone
// from the buffer even when the write fails part way, so that a later
// write-out (the close after a failure) never repeats them.
IoResult WriteHeld(TextChannel& channel) {
  if (channel.held == 0) return 0;
  if (channel.handle == kDiscardHandle) {  // dropped, as if written
    if (channel.kept != nullptr) channel.kept->append(reinterpret_cast<const char*>(channel.buffer), channel.held);
    channel.held = 0;
    return 0;
  }
  int written = FAULT_AT(kDiskFull) ? 0 : NativeWrite(channel.handle, channel.buffer, channel.held);
  if (written < channel.held) {
    std::memmove(channel.buffer, channel.buffer + written, channel.held - written);
    channel.held -= written;
    return kDiskFull;
  }
  channel.held = 0;
  return 0;
}

// One read of standard input into the line buffer. A read that Ctrl+C or
// Ctrl+Break interrupted is read again: it delivers nothing, and taking it for
// the end of input would let the run go on while the system's handler is
// ending the process. Where Ctrl+C is switched off, the wait simply goes on.
IoResult ReadInput(LineInput& input, int& count) {
  for (;;) {
    count = 0;
    if (IoResult code = FAULT_AT(kInvalidHandle)) return code;
    int code = FAULT_AT(kReadInterrupted);
    if (code == 0) code = NativeRead(input.handle, input.buffer, kLineBufferSize, count);
    if (code != kReadInterrupted) return code;
  }
}

}  // namespace

IoResult ChannelWrite(TextChannel& channel, std::string_view bytes) {
  if (channel.handle == kDiscardHandle && channel.kept == nullptr) return 0;  // dropped, as if written
  const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // A full buffer goes out only when another byte is to be added, so a
    // write that exactly fills it leaves it full.
    if (channel.held == kChannelBufferSize) {
      if (IoResult code = WriteHeld(channel)) return code;
    }
    std::size_t room = kChannelBufferSize - channel.held;
    std::size_t take = left < room ? left : room;
    std::memcpy(channel.buffer + channel.held, from, take);
    channel.held += static_cast<int>(take);
    from += take;
    left -= take;
  }
  return 0;
}

IoResult ChannelEndWrite(TextChannel& channel) {
  return channel.device ? WriteHeld(channel) : 0;
}

IoResult ChannelLineEnd(TextChannel& channel) {
  static constexpr char kLineEnd[2] = {'\r', '\n'};
  if (IoResult code = ChannelWrite(channel, {kLineEnd, 2})) return code;
  return ChannelEndWrite(channel);
}

IoResult ChannelWriteOut(TextChannel& channel) { return WriteHeld(channel); }

IoResult ReadLine(LineInput& input) {
  for (;;) {
    if (input.next == input.filled) {
      int count = 0;
      if (IoResult code = ReadInput(input, count)) return code;
      input.next = 0;
      input.filled = count;
      if (count == 0) return 0;  // end of input
    }
    unsigned char byte = input.buffer[input.next];
    if (byte == kCtrlZ) return 0;  // left in place: every later line input stops here too
    if (input.skip_lf) {
      // The CR that ended the last line was the buffer's last byte; its LF
      // arrived with this read and belongs to that line end.
      input.skip_lf = false;
      if (byte == kLf) {
        ++input.next;
        continue;
      }
    }
    ++input.next;
    if (byte == kLf) return 0;
    if (byte == kCr) {
      if (input.next < input.filled) {
        if (input.buffer[input.next] == kLf) ++input.next;
      } else {
        // Waiting for the byte after the CR could block a console; look at
        // it when the next line input reads.
        input.skip_lf = true;
      }
      return 0;
    }
  }
}
