#include "undo/undo_run.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checked_lines.h"
#include "platform/failure_path.h"
#include "platform/services.h"
#include "tags/scan_head.h"
#include "undo/log_reader.h"
#include "undo/plan.h"
#include "vocabulary/codepage.h"
#include "vocabulary/log_texts.h"
#include "vocabulary/names.h"
#include "vocabulary/version.h"

namespace {

// A fixed text in both code pages: 866 for the console, 1251 for the log.
template <std::size_t N>
struct BothPages {
  CodePageText<N> console;
  CodePageText<N> log;
};

template <std::size_t N>
consteval BothPages<N> Both(const char8_t (&s)[N]) {
  return {Cp866(s), Cp1251(s)};
}

// The banner, in code page 866.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim: отмена <<<");
constexpr auto kBanner2 = Cp866(u8"Возвращает файлам имена, которые были до последнего запуска Melotrim.");
constexpr auto kBanner3 = Cp866(u8"Версия " MELOTRIM_VERSION);
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки, где запускалась Melotrim!");
// Line 5 is empty: a line end alone.
constexpr auto kBanner6 = Cp866(u8"Для начала отмены нажмите Enter");
static_assert(kBanner1.size == 24 && kBanner2.size == 69 && kBanner3.size == 7 + kVersionLength);
static_assert(kBanner4.size == 56 && kBanner6.size == 31);

constexpr auto kUndoLogHeader = Cp1251(u8"Melotrim " MELOTRIM_VERSION " undo log");
static_assert(kUndoLogHeader.size == 18 + kVersionLength);

// The whole-line answers about the run's log.
constexpr auto kNoLog = Both(u8"Журнал _mid_rename_log.txt не найден: отменять нечего.");
constexpr auto kEmptyLog = Both(u8"Журнал _mid_rename_log.txt пуст: отменять нечего.");
constexpr auto kForeignLog = Both(u8"Файл _mid_rename_log.txt - не журнал Melotrim " MELOTRIM_VERSION ": отменять нечего.");
constexpr auto kHeldLog = Both(u8"Журнал _mid_rename_log.txt занят: Melotrim работает в этой папке. Ничего не изменено.");
static_assert(kNoLog.log.size == 54 && kEmptyLog.log.size == 49 && kForeignLog.log.size == 64 + kVersionLength);
static_assert(kHeldLog.log.size == 85);

// A step's outcome, after "NAME: ", NAME being the name the log gives.
constexpr auto kBack = Both(u8"переименован обратно в \"");            // + name + "
constexpr auto kAlreadyBack = Both(u8"уже возвращён");
constexpr auto kTaken = Both(u8"не возвращён: имя \"");                 // + name + kTakenEnd
constexpr auto kTakenEnd = Both(u8"\" занято");
constexpr auto kFailed = Both(u8"не может быть переименован обратно в \"");  // + name + "!
constexpr auto kGone = Both(u8"не найден");
static_assert(kBack.log.size == 24 && kAlreadyBack.log.size == 13 && kTaken.log.size == 19);
static_assert(kTakenEnd.log.size == 8 && kFailed.log.size == 38 && kGone.log.size == 9);

// A line that gives no step: "Строка N" + why.
constexpr auto kLine = Both(u8"Строка ");
constexpr auto kUnreadable = Both(u8": не прочитана, пропущена");
constexpr auto kRefused = Both(u8": недопустимое имя, пропущена");
constexpr auto kRepeated = Both(u8": повтор, пропущена");
constexpr auto kDirectory = Both(u8": имя папки, пропущена");
static_assert(kLine.log.size == 7 && kUnreadable.log.size == 25 && kRefused.log.size == 29);
static_assert(kRepeated.log.size == 19 && kDirectory.log.size == 22);

// The closing line: "Итого: возвращено N, уже на месте N, оставлено N, пропущено строк N."
constexpr auto kTotal = Both(u8"Итого: возвращено ");
constexpr auto kTotalAlready = Both(u8", уже на месте ");
constexpr auto kTotalLeft = Both(u8", оставлено ");
constexpr auto kTotalSkipped = Both(u8", пропущено строк ");
static_assert(kTotal.log.size == 18 && kTotalAlready.log.size == 15 && kTotalLeft.log.size == 12);
static_assert(kTotalSkipped.log.size == 18);

// The run's log is read in blocks of this size.
constexpr int kReadBlock = 1 << 16;

// The two channels of the undo and what it counted.
struct Undo {
  TextChannel& console;
  TextChannel& log;
  int back = 0;     // files that went back to their names
  int already = 0;  // files that were back already
  int left = 0;     // files that keep the names they have
  int skipped = 0;  // lines that gave no step
};

template <std::size_t N>
void Write(Undo& undo, const BothPages<N>& text) {
  Check(ChannelWrite(undo.console, text.console));
  Check(ChannelWrite(undo.log, text.log));
}

void WriteBoth(Undo& undo, std::string_view bytes) {
  Check(ChannelWrite(undo.console, bytes));
  Check(ChannelWrite(undo.log, bytes));
}

void EndLine(Undo& undo) {
  Check(ChannelLineEnd(undo.console));
  Check(ChannelLineEnd(undo.log));
}

template <std::size_t N>
void WriteWholeLine(Undo& undo, const BothPages<N>& text) {
  WriteLine(undo.console, text.console);
  WriteLine(undo.log, text.log);
}

void WriteNumber(Undo& undo, long number) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%ld", number);
  WriteBoth(undo, std::string_view(digits, static_cast<std::size_t>(n)));
}

// The name a step starts from, and ": ", each write closed, so that a
// console shows it before anything is done with the file.
void WriteName(Undo& undo, const std::string& name) { ReportName(undo.console, undo.log, name); }

// A line that gives no step, by its number.
template <std::size_t N>
void WriteNote(Undo& undo, int line, const BothPages<N>& why) {
  Write(undo, kLine);
  WriteNumber(undo, line);
  Write(undo, why);
  EndLine(undo);
  ++undo.skipped;
}

// Ends a step's line: the file could not be renamed back to `to`.
void WriteFailed(Undo& undo, const std::string& to) {
  Write(undo, kFailed);
  WriteBoth(undo, to);
  WriteBoth(undo, "\"!");
  EndLine(undo);
}

// Renames `from` back to `to`, never replacing, and ends the step's line
// with how it went. Returns true when the file went.
bool RenameBack(Undo& undo, const std::string& from, const std::string& to) {
  if (RenameNoReplace(from, to)) {
    Write(undo, kBack);
    WriteBoth(undo, to);
    WriteBoth(undo, "\"");
    EndLine(undo);
    return true;
  }
  if (EntryKindOf(to) != EntryKind::kNone) {
    Write(undo, kTaken);
    WriteBoth(undo, to);
    Write(undo, kTakenEnd);
    EndLine(undo);
  } else {
    WriteFailed(undo, to);
  }
  return false;
}

// A step's whole line with a one-text outcome.
template <std::size_t N>
void WriteStep(Undo& undo, const std::string& name, const BothPages<N>& outcome) {
  WriteName(undo, name);
  Write(undo, outcome);
  EndLine(undo);
}

// Where a file stands while the undo goes.
enum class Stand : unsigned char {
  kPending,      // not looked at yet
  kQueuedMoved,  // at its queued name, brought there by this undo
  kQueuedFound,  // at its queued name, found there
  kBack,         // back at its last name, brought there by this undo
  kAlready,      // back at its last name, found there
  kLeft,         // stays where it is
};

// Which file bears the name `target`, the target of `file` and also the
// original name of `other`: after the run it was `file`, after the undo of
// `other` it is `other`. Its tags tell: the run named `file` after them.
enum class Bearer { kThisFile, kOther, kUnknown };

Bearer WhoBears(const UndoFile& other, const std::string& target, std::string& scratch) {
  QueuedName(other, scratch);
  if (EntryKindOf(scratch) == EntryKind::kFile) return Bearer::kThisFile;  // `other` waits at its queued name
  if (other.target.empty()) return Bearer::kOther;  // `other` was never anywhere else
  HeadFile file;
  bool held = false;
  if (ReadOpen(file, target, held) != 0) return Bearer::kUnknown;
  static unsigned char head[kHeadSize];
  int count = 0;
  int code = HeadRead(file, head, kHeadSize, count);
  HeadClose(file);
  if (code != 0) return Bearer::kUnknown;
  static ScanResult scan;
  ScanHead(head, count, scan);
  return scan.name_made && scan.target_name == target ? Bearer::kThisFile : Bearer::kOther;
}

void TakeBack(Undo& undo, const UndoPlan& plan) {
  for (const LineNote& note : plan.notes) {
    switch (note.kind) {
      case NoteKind::kUnreadable: WriteNote(undo, note.line, kUnreadable); break;
      case NoteKind::kRefused: WriteNote(undo, note.line, kRefused); break;
      case NoteKind::kRepeated: WriteNote(undo, note.line, kRepeated); break;
    }
  }

  std::vector<Stand> stand(plan.files.size(), Stand::kPending);
  std::string from, to, scratch;

  // First every target back to its queued name: that frees every target
  // before any original is taken again, so that files that swapped names,
  // or took each other's names in a chain, need no free name between.
  for (std::uint32_t index : plan.renamed) {
    const UndoFile& file = plan.files[index];
    if (file.blocked) continue;
    from.assign(file.target);
    QueuedName(file, to);
    EntryKind kind = EntryKindOf(from);
    if (kind == EntryKind::kDirectory) {
      WriteNote(undo, file.rename_line, kDirectory);
      stand[index] = Stand::kLeft;
      continue;
    }
    bool at_target = kind == EntryKind::kFile;
    if (at_target && plan.fold.Same(file.target, file.original)) {
      at_target = EntryKindOf(to) != EntryKind::kFile;  // named as it was: back unless it waits queued
    } else if (at_target) {
      const UndoFile* other = plan.FileWithOriginal(file.target);
      Bearer bearer = other == nullptr || other->blocked ? Bearer::kThisFile : WhoBears(*other, from, scratch);
      if (bearer == Bearer::kUnknown) {  // its head cannot be read: leave it rather than guess
        WriteName(undo, from);
        WriteFailed(undo, to);
        stand[index] = Stand::kLeft;
        continue;
      }
      if (bearer == Bearer::kThisFile) {
        WriteName(undo, from);
        stand[index] = RenameBack(undo, from, to) ? Stand::kQueuedMoved : Stand::kLeft;
        continue;
      }
      at_target = false;  // the file whose original name it is came back there
    }
    if (at_target) {  // a file named as it was
      WriteStep(undo, from, kAlreadyBack);
      stand[index] = Stand::kAlready;
      continue;
    }
    // Not at its target: went on already, or gone.
    if (EntryKindOf(to) == EntryKind::kFile) {
      stand[index] = Stand::kQueuedFound;
      if (!file.original.empty()) continue;  // the second half says how it goes on
    }
    scratch.assign(file.original);
    if (stand[index] == Stand::kQueuedFound || (!file.original.empty() && EntryKindOf(scratch) == EntryKind::kFile)) {
      WriteStep(undo, from, kAlreadyBack);
      stand[index] = Stand::kAlready;
    } else {
      WriteStep(undo, from, kGone);
      stand[index] = Stand::kLeft;
    }
  }

  // Then every queued name back to its original.
  for (std::uint32_t index = 0; index < plan.files.size(); ++index) {
    const UndoFile& file = plan.files[index];
    Stand& s = stand[index];
    if (file.blocked || file.original.empty()) continue;
    if (s != Stand::kPending && s != Stand::kQueuedMoved && s != Stand::kQueuedFound) continue;
    QueuedName(file, from);
    to.assign(file.original);
    if (s == Stand::kPending) {
      EntryKind kind = EntryKindOf(from);
      if (kind == EntryKind::kDirectory) {
        WriteNote(undo, file.queue_line, kDirectory);
        s = Stand::kLeft;
        continue;
      }
      if (kind == EntryKind::kNone) {
        bool back = EntryKindOf(to) == EntryKind::kFile;
        if (back) {
          WriteStep(undo, from, kAlreadyBack);
        } else {
          WriteStep(undo, from, kGone);
        }
        s = back ? Stand::kAlready : Stand::kLeft;
        continue;
      }
    }
    WriteName(undo, from);
    s = RenameBack(undo, from, to) ? Stand::kBack : Stand::kLeft;
  }

  for (std::uint32_t index = 0; index < plan.files.size(); ++index) {
    if (plan.files[index].blocked) {
      ++undo.left;
      continue;
    }
    switch (stand[index]) {
      case Stand::kBack:
      case Stand::kQueuedMoved: ++undo.back; break;
      case Stand::kAlready:
      case Stand::kQueuedFound: ++undo.already; break;
      case Stand::kLeft: ++undo.left; break;
      case Stand::kPending: break;
    }
  }
}

// The steps of the undo, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void UndoSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteLine(console, kBanner1);
  WriteLine(console, kBanner2);
  WriteLine(console, kBanner3);
  WriteLine(console, kBanner4);
  Check(ChannelLineEnd(console));
  WriteLine(console, kBanner6);

  Check(LogCreate(log, kUndoLogName));
  WriteLine(log, kUndoLogHeader);

  Check(ReadLine(input));

  Undo undo{console, log};
  // The run's log stays open, held, while the undo works: melotrim cannot
  // start in this folder and empty it half way.
  HeadFile run_log;
  bool held = false;
  int code = ReadOpen(run_log, kLogName, held);
  if (held) {
    WriteWholeLine(undo, kHeldLog);
  } else if (code == kFileNotFound) {
    WriteWholeLine(undo, kNoLog);
  } else {
    Check(code);
    std::string bytes;
    // Room for the whole log and the last block's read, so that a log of
    // known size is read with no copy.
    if (run_log.size > 0) bytes.reserve(static_cast<std::size_t>(run_log.size) + kReadBlock);
    for (;;) {
      std::size_t have = bytes.size();
      bytes.resize(have + kReadBlock);
      int count = 0;
      int read_code = HeadRead(run_log, reinterpret_cast<unsigned char*>(bytes.data() + have), kReadBlock, count);
      bytes.resize(have + static_cast<std::size_t>(count));
      Check(read_code);
      if (count < kReadBlock) break;  // the read goes on until the block is full or the file ends
    }
    switch (ReadLogStart(bytes)) {
      case LogStart::kEmpty: WriteWholeLine(undo, kEmptyLog); break;
      case LogStart::kForeign: WriteWholeLine(undo, kForeignLog); break;
      case LogStart::kUsable: {
        NameFold fold;
        NameFoldTable(fold.table);
        UndoPlan plan = MakePlan(bytes, IsPlainName, fold);
        TakeBack(undo, plan);
        Write(undo, kTotal);
        WriteNumber(undo, undo.back);
        Write(undo, kTotalAlready);
        WriteNumber(undo, undo.already);
        Write(undo, kTotalLeft);
        WriteNumber(undo, undo.left);
        Write(undo, kTotalSkipped);
        WriteNumber(undo, undo.skipped);
        WriteBoth(undo, ".");
        EndLine(undo);
        break;
      }
    }
    HeadClose(run_log);
  }

  Check(LogClose(log));
  Check(ReadLine(input));
}

}  // namespace

int RunUndoProgram() { return RunWithFailurePath(UndoSteps); }
