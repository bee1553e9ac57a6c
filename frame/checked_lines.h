// The checked line writes that both programs make: an entry's name and
// separator, then its outcome, first on the console, then in the log. Each
// write is checked at once; a failure ends the run (failure_path.h).
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/failure_path.h"
#include "platform/services.h"
#include "vocabulary/codepage.h"
#include "vocabulary/names.h"

// A name on the console of a companion (the undo, the finish, the preview):
// its code page 1251 bytes written as the code page 866 bytes of the same
// characters (a character code page 866 lacks as '?'), so that the
// console shows "Кино - Группа крови.mid" as it reads in the log. melotrim
// itself writes a name's bytes as they are.
inline void WriteConsoleName(TextChannel& console, std::string_view name) {
  char shown[kChannelBufferSize];
  while (!name.empty()) {
    std::size_t n = name.size() < sizeof shown ? name.size() : sizeof shown;
    for (std::size_t i = 0; i < n; ++i) shown[i] = static_cast<char>(kCp1251To866.table[static_cast<unsigned char>(name[i])]);
    Check(ChannelWrite(console, std::string_view(shown, n)));
    name.remove_prefix(n);
  }
}

// How a name goes on the console: its bytes as they are (melotrim's
// passes), or in code page 866 (the companions, WriteConsoleName).
enum class ConsoleName { kAsIs, kCp866 };

// The entry's name and ": " on each channel, each write closed, so that a
// console shows them before anything is done with the file. The log gets
// the name's bytes as they are.
inline void ReportName(TextChannel& console, TextChannel& log, const std::string& name,
                       ConsoleName form = ConsoleName::kAsIs) {
  switch (form) {
    case ConsoleName::kAsIs: Check(ChannelWrite(console, name)); break;
    case ConsoleName::kCp866: WriteConsoleName(console, name); break;
  }
  Check(ChannelWrite(console, kSeparator));
  Check(ChannelEndWrite(console));
  Check(ChannelWrite(log, name));
  Check(ChannelWrite(log, kSeparator));
  Check(ChannelEndWrite(log));
}

// A fixed text and a line end on one channel, each checked.
inline void WriteLine(TextChannel& channel, std::string_view text) {
  Check(ChannelWrite(channel, text));
  Check(ChannelLineEnd(channel));
}

// Ends the entry's line on the console and then in the log.
inline void ReportOutcome(TextChannel& console, std::string_view console_text, TextChannel& log,
                          std::string_view log_text) {
  WriteLine(console, console_text);
  WriteLine(log, log_text);
}

// Writes on both channels, the console first, each write checked: a text
// in both code pages, bytes that are the same in both (a name, digits), a
// number, a line end.
template <std::size_t N>
inline void WriteBoth(TextChannel& console, TextChannel& log, const BothPages<N>& text) {
  Check(ChannelWrite(console, text.console));
  Check(ChannelWrite(log, text.log));
}

inline void WriteBoth(TextChannel& console, TextChannel& log, std::string_view bytes) {
  Check(ChannelWrite(console, bytes));
  Check(ChannelWrite(log, bytes));
}

inline void WriteBothNumber(TextChannel& console, TextChannel& log, long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%ld", number);
  WriteBoth(console, log, std::string_view(digits, static_cast<std::size_t>(n)));
}

inline void EndBothLines(TextChannel& console, TextChannel& log) {
  Check(ChannelLineEnd(console));
  Check(ChannelLineEnd(log));
}

// The two channels of a program that reports each step on both (the undo,
// the finish): the writes above, for a program's output that holds them.
struct BothChannels {
  TextChannel& console;
  TextChannel& log;
};

template <std::size_t N>
inline void Write(BothChannels& out, const BothPages<N>& text) {
  WriteBoth(out.console, out.log, text);
}

inline void WriteBoth(BothChannels& out, std::string_view bytes) { WriteBoth(out.console, out.log, bytes); }

// A name on both channels: on the console as WriteConsoleName shows it, in
// the log as it is.
inline void WriteBothName(BothChannels& out, std::string_view name) {
  WriteConsoleName(out.console, name);
  Check(ChannelWrite(out.log, name));
}

inline void WriteNumber(BothChannels& out, long number) { WriteBothNumber(out.console, out.log, number); }

inline void EndLine(BothChannels& out) { EndBothLines(out.console, out.log); }

// A program's banner, on the console alone: its lines, an empty line, and
// the line that asks for Enter.
inline void WriteBanner(TextChannel& console, std::initializer_list<std::string_view> lines, std::string_view prompt) {
  for (std::string_view line : lines) WriteLine(console, line);
  Check(ChannelLineEnd(console));
  WriteLine(console, prompt);
}
