// What both walks write: numbers and folder names, the skipped folders'
// lines, the progress line, and the child programs' runs with how each
// ended. Each write is checked at once; a failure ends the walk
// (frame/failure_path.h).
#pragma once

#include <functional>
#include <string_view>

#include "frame/checked_lines.h"
#include "platform/services.h"
#include "walk/child_lines.h"
#include "walk/walk_system.h"

// A number's digits on one channel.
void WriteNumber(TextChannel& channel, long long number);

// A folder's name and ": " on the console, in code page 866.
void WriteConsoleFolder(TextChannel& console, std::string_view shown);

// Why a folder is skipped, "пропущена: " and the reason, on the console
// (`console`, code page 866) or in the log (code page 1251).
void WriteSkip(TextChannel& channel, SkipReason reason, bool console);

// A skipped folder's row of the table, on both channels.
void WriteSkippedRow(BothChannels& out, const SkippedFolder& folder);

// One line for the folder at hand, "Папка k из n, файлов N: NAME": on a
// console rewritten in place as the files go by, on a pipe or a file
// written once, when the folder is done.
struct Progress {
  TextChannel& console;
  std::size_t shown = 0;  // bytes of the line now on the console

  void Show(long long k, long long n, long long files, std::string_view folder);
  // The line stays; what follows starts on a line of its own.
  void End();
};

// How a folder's programs ended.
enum class Outcome { kDone, kReport, kNotStarted, kBroken };

// A folder's row of the table.
struct Row {
  const WalkFolder* folder = nullptr;
  Outcome outcome = Outcome::kDone;
  const char* program = "";  // the program that ended the folder's work, unless kDone
  FolderCounts counts;
};

// Runs `program` in the row's folder, each line of its console to `read`;
// returns whether the folder's work goes on (the program ended with 0).
bool RunInFolder(Row& row, const char* program, const std::function<void(std::string_view)>& read);

// The row's ending, after "NAME: ", for a folder whose work stopped: which
// program ended with the failure report, or was not started, or broken off.
void WriteStop(BothChannels& out, const Row& row);
