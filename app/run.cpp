#include "app/run.h"

#include <cstdio>
#include <string_view>

#include "app/codepage.h"
#include "passes/passes.h"

namespace {

// The banner, in code page 866.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim <<<");
constexpr auto kBanner2 = Cp866(u8"Программа переименовывания MIDI-файлов, достатых из дисков Karaoke.");
constexpr auto kBanner3 = Cp866(u8"Версия 0.2");
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки с *.mid файлами!");
constexpr auto kBanner5 = Cp866(u8"Автор: команда Melotrim");
constexpr auto kBanner6 = Cp866(u8"e-mail: melotrim@example.org");
constexpr auto kBanner7 = Cp866(u8"WWW: https://melotrim.example.org/");
constexpr auto kBanner9 = Cp866(u8"Для начала процесса нажмите any key :)");
static_assert(kBanner1.size == 16);
static_assert(kBanner2.size == 67);
static_assert(kBanner3.size == 10);
static_assert(kBanner4.size == 46);
static_assert(kBanner9.size == 38);

// Log lines of the run itself, in code page 1251.
constexpr auto kLogHeader = Cp1251(u8"Melotrim 0.2 log");
constexpr auto kLogSecondPass = Cp1251(u8"обработка имеющихся файлов...");
static_assert(kLogHeader.size == 16);
static_assert(kLogSecondPass.size == 29);

constexpr char kLogName[] = "_mid_rename_log.txt";

constexpr int kFailureStatus = 217;

void WriteLine(TextChannel& channel, std::string_view text) {
  Check(ChannelWrite(channel, text));
  Check(ChannelLineEnd(channel));
}

// The messages of the failure codes that have a name of their own.
std::string_view FailureMessage(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "Access denied";
    case 6: return "Invalid file handle";
    case 100: return "Read past end of file";
    case 101: return "Disk Full";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 105: return "File not open for output";
    case 106: return "Invalid input";
    default: return {};
  }
}

}  // namespace

void Fail(int code) {
  throw RunFailure{code, CodeOffset(__builtin_return_address(0))};
}

void Run(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteLine(console, kBanner1);
  WriteLine(console, kBanner2);
  WriteLine(console, kBanner3);
  WriteLine(console, kBanner4);
  WriteLine(console, kBanner5);
  WriteLine(console, kBanner6);
  WriteLine(console, kBanner7);
  Check(ChannelLineEnd(console));
  WriteLine(console, kBanner9);

  Check(LogCreate(log, kLogName));
  WriteLine(log, kLogHeader);

  Check(ReadLine(input));

  QueueingPass(console, log);
  WriteLine(log, kLogSecondPass);
  RenamingPass(console, log);

  Check(LogClose(log));
  Check(ReadLine(input));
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

  ChannelWrite(console, "An unhandled exception occurred at $");
  ChannelWrite(console, address);
  ChannelWrite(console, " :");
  ChannelLineEnd(console);
  ChannelWrite(console, kind);
  ChannelWrite(console, " : ");
  ChannelWrite(console, message);
  ChannelLineEnd(console);
  ChannelWrite(console, "  $");
  ChannelWrite(console, address);
  ChannelLineEnd(console);
  ChannelLineEnd(console);
}

int RunProgram() {
  TextChannel console;
  LineInput input;
  TextChannel log;  // closed until the run creates it
  StartConsole(console, input);

  int status = 0;
  try {
    Run(console, input, log);
  } catch (const RunFailure& failure) {
    WriteFailureReport(console, failure);
    // What the log still holds goes to the file; if that fails too, the
    // report already says why the run ended, and the process's end closes
    // the file.
    if (log.handle != kNoHandle) LogClose(log);
    status = kFailureStatus;
  }
  // Text still held for a redirected standard output; nothing is left to
  // report a failure to.
  ChannelWriteOut(console);
  return status;
}
