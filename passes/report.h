// The lines that the passes write: an entry's name and separator, then its
// outcome, first on the console, then in the log.
#pragma once

#include <string>
#include <string_view>

#include "app/codepage.h"
#include "app/failure.h"
#include "platform/services.h"

constexpr std::string_view kSeparator = ": ";

// The entry's name and ": " on each channel, each write closed, so that a
// console shows them before anything is done with the file.
inline void ReportName(TextChannel& console, TextChannel& log, const std::string& name) {
  Check(ChannelWrite(console, name));
  Check(ChannelWrite(console, kSeparator));
  Check(ChannelEndWrite(console));
  Check(ChannelWrite(log, name));
  Check(ChannelWrite(log, kSeparator));
  Check(ChannelEndWrite(log));
}

// Ends the entry's line on the console and then in the log.
inline void ReportOutcome(TextChannel& console, std::string_view console_text, TextChannel& log,
                          std::string_view log_text) {
  Check(ChannelWrite(console, console_text));
  Check(ChannelLineEnd(console));
  Check(ChannelWrite(log, log_text));
  Check(ChannelLineEnd(log));
}
