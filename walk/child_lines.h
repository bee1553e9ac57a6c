// What the walks read of their children's console lines (code page 866,
// each without its CR LF): the counts for the progress line and the table.
// The lines are the programs' own texts (vocabulary/run_texts.h,
// finish_pass/finish_texts.h), each ending an entry's line after its name,
// so a line is known by how it ends, whatever the name before it holds.
// Pure functions, no system call.
#pragma once

#include <array>
#include <string_view>

// Why melotrim-finish left a file, in the order of its text table.
enum class LeftWhy { kNotFound, kDenied, kUnreadable, kTooLong, kNoName, kRefused, kCount };

// One folder's counts.
struct FolderCounts {
  long long renaming_lines = 0;  // lines of melotrim's renaming pass: the files done
  long long named = 0;           // files melotrim renamed after their tags
  bool finish_total = false;     // melotrim-finish wrote its closing line
  long long numbered = 0;        // files melotrim-finish named (its closing line)
  long long copies = 0;          // of those, byte-for-byte copies
  long long left = 0;            // files melotrim-finish left (its closing line)
  std::array<long long, static_cast<int>(LeftWhy::kCount)> left_why{};  // its lines, by reason
};

// One line of melotrim's console.
void ReadRunConsoleLine(std::string_view line, FolderCounts& counts);

// One line of melotrim-finish's console.
void ReadFinishConsoleLine(std::string_view line, FolderCounts& counts);

// melotrim-undo's counts, from its closing line.
struct UndoCounts {
  bool total = false;
  long long back = 0;
  long long already = 0;
  long long left = 0;
};

// One line of melotrim-undo's console.
void ReadUndoConsoleLine(std::string_view line, UndoCounts& counts);
