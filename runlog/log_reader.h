// The reader of the run's log, _mid_rename_log.txt, as the undo sees it:
// the log is outside input (it may end in the middle of a line, or have been
// edited), so every line is read from the fixed texts the passes write and
// nothing is guessed. Pure logic over bytes; no input or output.
#pragma once

#include <string_view>

// What one line of the log says.
enum class LineKind {
  kQueued,           // "NAME: добавлен в очередь": NAME became NAME + "._mlt_"
  kQueueUnchanged,   // a queueing-pass line that changed nothing
  kSecondPass,       // "обработка имеющихся файлов...": the renaming pass begins
  kRenamed,          // "QNAME: переименован в "TARGET"": QNAME became TARGET
  kRenameUnchanged,  // a renaming-pass line that changed nothing
  kUnknown,          // no text the program writes
};

struct LogLine {
  LineKind kind = LineKind::kUnknown;
  std::string_view name;    // kQueued: NAME; kRenamed: QNAME
  std::string_view target;  // kRenamed: TARGET
};

// Reads one line, its CR LF taken off. The texts are matched at the line's
// end (a name may hold ": "), and a target is what stands between the
// line's last two double quotation marks (the tag scanner drops 0x22, so a
// target never holds one).
LogLine ReadLogLine(std::string_view line);

// The log's first line.
enum class LogStart { kUsable, kEmpty, kForeign };

// Whether the log starts with the header line "Melotrim 0.2 log" CR LF.
LogStart ReadLogStart(std::string_view log);

// Walks the log's lines after the header. A line ends with CR LF; a line
// holding a CR or an LF of its own, and a last line with no CR LF (a run
// that ended in the middle of it), cannot be read.
class LogLines {
 public:
  explicit LogLines(std::string_view log);

  // Gives the next line (without its CR LF) and its number (the header is
  // line 1), and whether it can be read. Returns false at the end.
  bool Next(std::string_view& line, int& number, bool& whole);

 private:
  std::string_view rest_;
  int number_;
};
