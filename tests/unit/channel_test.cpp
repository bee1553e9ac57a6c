// Output buffering and line input, over real files and pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/services.h"
#include "vocabulary/failure_codes.h"
#include "test_io.h"

namespace {

// A channel on a fresh temporary file, and what the file holds.
struct FileChannel {
  TempFile file;
  TextChannel channel;
  FileChannel() { channel.handle = file.fd(); }
  std::string Contents() const { return file.Contents(); }
};

TEST(TextChannel, HoldsBytesUntilTheBufferOverflows) {
  FileChannel f;
  std::string a(200, 'a'), b(56, 'b');
  ASSERT_EQ(ChannelWrite(f.channel, a), 0);
  ASSERT_EQ(ChannelLineEnd(f.channel), 0);  // not a device: the line end writes nothing out
  EXPECT_EQ(f.Contents(), "");
  ASSERT_EQ(ChannelWrite(f.channel, std::string(54, 'b')), 0);  // exactly full: still held
  EXPECT_EQ(f.channel.held, 256);
  EXPECT_EQ(f.Contents(), "");
  ASSERT_EQ(ChannelWrite(f.channel, "c"), 0);  // one more byte: 256 go out in one write
  EXPECT_EQ(f.Contents(), a + "\r\n" + std::string(54, 'b'));
  EXPECT_EQ(f.channel.held, 1);
  ASSERT_EQ(ChannelWriteOut(f.channel), 0);
  EXPECT_EQ(f.Contents(), a + "\r\n" + std::string(54, 'b') + "c");
}

TEST(TextChannel, LongWritesGoOutInBlocksOf256) {
  FileChannel f;
  std::string text(1000, 'x');
  text[0] = '\0';  // zero bytes are data
  ASSERT_EQ(ChannelWrite(f.channel, text), 0);
  EXPECT_EQ(f.Contents().size(), 768u);
  EXPECT_EQ(f.channel.held, 232);
  ASSERT_EQ(ChannelWriteOut(f.channel), 0);
  EXPECT_EQ(f.Contents(), text);
}

TEST(TextChannel, DeviceWritesOutAtEveryEndOfAWrite) {
  FileChannel f;
  f.channel.device = true;
  ASSERT_EQ(ChannelWrite(f.channel, "name: "), 0);
  EXPECT_EQ(f.Contents(), "");
  ASSERT_EQ(ChannelEndWrite(f.channel), 0);
  EXPECT_EQ(f.Contents(), "name: ");
  ASSERT_EQ(ChannelWrite(f.channel, "done"), 0);
  ASSERT_EQ(ChannelLineEnd(f.channel), 0);
  EXPECT_EQ(f.Contents(), "name: done\r\n");
}

TEST(TextChannel, FailedWriteIsDiskFullAndKeepsWhatWasNotWritten) {
  TextChannel channel;
  channel.handle = open("/dev/full", O_WRONLY);
  ASSERT_GE(channel.handle, 0);
  std::string text(300, 'x');
  EXPECT_EQ(ChannelWrite(channel, text), kDiskFull);
  EXPECT_EQ(channel.held, 256);
  EXPECT_EQ(ChannelWriteOut(channel), kDiskFull);
  channel.device = true;
  EXPECT_EQ(ChannelEndWrite(channel), kDiskFull);
  close(static_cast<int>(channel.handle));

  TextChannel closed;  // no handle at all: an unusable standard output
  ASSERT_EQ(ChannelWrite(closed, "x"), 0);
  EXPECT_EQ(ChannelWriteOut(closed), kDiskFull);
}

TEST(ReadLine, TakesOneLineAndLeavesTheRest) {
  struct Case {
    std::string bytes;
    std::string left;  // after one line input
  } cases[] = {
      {"abc\nrest", "rest"}, {"x\r\ny\r\n", "y\r\n"}, {"x\ry\r", "y\r"}, {"\n\n", "\n"},
      {"ab\x1a" "cd\n", "\x1a" "cd\n"},  // 0x1A ends the line and stays
      {"\x1a", "\x1a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    PipeInput p(c.bytes, false);
    ASSERT_EQ(ReadLine(p.input), 0);
    EXPECT_EQ(p.Left(), c.left);
  }
}

TEST(ReadLine, CtrlZAnswersEveryLaterLineAtOnce) {
  PipeInput p("\x1a", false);  // the pipe stays open: a read would block
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadLine(p.input), 0);
  EXPECT_EQ(p.Left(), "\x1a");
}

TEST(ReadLine, EndOfInputIsNoFailure) {
  PipeInput p("", true);
  EXPECT_EQ(ReadLine(p.input), 0);
  EXPECT_EQ(ReadLine(p.input), 0);
  PipeInput q("no line end", true);
  EXPECT_EQ(ReadLine(q.input), 0);
  EXPECT_EQ(q.Left(), "");
}

TEST(ReadLine, LinesLongerThanTheBuffer) {
  std::string line(600, 'x');
  PipeInput p(line + "\nnext", true);
  ASSERT_EQ(ReadLine(p.input), 0);
  EXPECT_EQ(p.Left(), "next");
}

TEST(ReadLine, CrAtTheBufferEndTakesItsLfFromTheNextRead) {
  std::string line(255, 'x');
  PipeInput p(line + "\r", false);
  ASSERT_EQ(ReadLine(p.input), 0);  // returns without waiting for the byte after the CR
  ASSERT_EQ(write(p.fds[1], "\nsecond\n", 8), 8);
  ASSERT_EQ(ReadLine(p.input), 0);  // the LF belongs to the first line's end
  EXPECT_EQ(p.Left(), "");
}

TEST(ReadLine, UnusableInputIsInvalidHandle) {
  LineInput input;  // no handle
  EXPECT_EQ(ReadLine(input), kInvalidHandle);
}

}  // namespace
