#include "finish/finish_lines.h"


#include "platform/checked_lines.h"
#include "platform/failure_path.h"
#include "vocabulary/codepage.h"
#include "vocabulary/finish_log.h"
#include "vocabulary/names.h"
#include "vocabulary/version.h"

namespace {

// The banner, in code page 866. Each line fits an 80-column console.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim: завершение <<<");
constexpr auto kBanner2 = Cp866(u8"Даёт имена файлам, которые Melotrim оставила в очереди (*._mlt_).");
constexpr auto kBanner3 = Cp866(u8"Версия " MELOTRIM_VERSION);
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки, где запускалась Melotrim!");
constexpr auto kBanner5 = Cp866(u8"Занятое имя получает номер: \"Исполнитель - Название (2).mid\".");
constexpr auto kBanner6 = Cp866(u8"Файл без тегов получает прежнее имя. Ничего не удаляется и не заменяется.");
constexpr auto kBanner7 = Cp866(u8"Отмена вместе с последним запуском Melotrim: melotrim-undo.");
// Line 8 is empty: a line end alone.
constexpr auto kBanner9 = Cp866(u8"Для начала нажмите Enter");
static_assert(kBanner1.size == 28 && kBanner2.size == 65 && kBanner3.size == 7 + kVersionLength);
static_assert(kBanner4.size == 56 && kBanner5.size == 61 && kBanner6.size == 73 && kBanner7.size == 59);
static_assert(kBanner9.size == 24);

// The run's log gives nothing to go by (console only).
constexpr auto kNoRunLog = Cp866(u8"Журнал _mid_rename_log.txt не найден: сначала запустите Melotrim.");
constexpr auto kHeldRunLog =
    Cp866(u8"Журнал _mid_rename_log.txt занят: Melotrim работает в этой папке. Ничего не изменено.");
constexpr auto kUnusableRunLog = Cp866(u8"Журнал _mid_rename_log.txt не подходит: ничего не изменено.");
constexpr auto kFolderRunLog = Cp866(u8"Журнал _mid_rename_log.txt - папка, а не файл: ничего не изменено.");
static_assert(kNoRunLog.size == 65 && kHeldRunLog.size == 85 && kUnusableRunLog.size == 59);
static_assert(kFolderRunLog.size == 66);

// A file's outcomes, after "Q: ".
constexpr auto kRenamed = Cp866(u8"переименован в \"");  // + F + " (or the copy's remark)
constexpr auto kCopy = Cp866(u8"\" - точная копия \"");  // + P + "
static_assert(kRenamed.size == 16 && kCopy.size == 18);
constexpr auto kLeft = Both(u8"оставлен: ");
constexpr auto kNotFound = Both(u8"файл не найден");
constexpr auto kDenied = Both(u8"доступ запрещён (только для чтения или занят другой программой)");
constexpr auto kUnreadable = Both(u8"не удалось прочитать");
constexpr auto kTooLong = Both(u8"имя слишком длинное");
constexpr auto kNoName = Both(u8"нет ни тегов, ни допустимого прежнего имени");
constexpr auto kRefused = Both(u8"система не принимает имя \"");  // + F + "
static_assert(kLeft.log.size == 10 && kNotFound.log.size == 14 && kDenied.log.size == 63);
static_assert(kUnreadable.log.size == 20 && kTooLong.log.size == 19 && kNoName.log.size == 43);
static_assert(kRefused.log.size == 26);

constexpr auto kNoFilesConsole = Cp866(u8"Файлы не найдены!");
constexpr auto kNoFilesLog = Cp1251(u8"Файлов в очереди нет.");
static_assert(kNoFilesConsole.size == 17 && kNoFilesLog.size == 21);

// "Итого: переименовано N, из них точных копий N, оставлено N."
constexpr auto kTotal = Both(u8"Итого: переименовано ");
constexpr auto kTotalCopies = Both(u8", из них точных копий ");
constexpr auto kTotalLeft = Both(u8", оставлено ");
static_assert(kTotal.log.size == 21 && kTotalCopies.log.size == 22 && kTotalLeft.log.size == 12);

// "Q: " on the log.
void WriteLogName(FinishOutput& out, const std::string& queued) {
  Check(ChannelWrite(out.log, queued));
  Check(ChannelWrite(out.log, kSeparator));
}

}  // namespace

void WriteFinishBanner(TextChannel& console) {
  WriteBanner(console, {kBanner1, kBanner2, kBanner3, kBanner4, kBanner5, kBanner6, kBanner7}, kBanner9);
}

void WriteRunLogAnswer(TextChannel& console, RunLogAnswer answer) {
  switch (answer) {
    case RunLogAnswer::kMissing: WriteLine(console, kNoRunLog); break;
    case RunLogAnswer::kDirectory: WriteLine(console, kFolderRunLog); break;
    case RunLogAnswer::kHeld: WriteLine(console, kHeldRunLog); break;
    case RunLogAnswer::kEmpty:
    case RunLogAnswer::kNotALog:
    case RunLogAnswer::kLink:
    case RunLogAnswer::kTooLarge: WriteLine(console, kUnusableRunLog); break;
  }
}

void WriteFinishName(FinishOutput& out, const std::string& queued) {
  WriteConsoleName(out.console, queued);
  Check(ChannelWrite(out.console, kSeparator));
  Check(ChannelEndWrite(out.console));
}

void WriteLeft(FinishOutput& out, const std::string& queued, LeftReason reason, const std::string& name) {
  WriteLogName(out, queued);
  if (reason == LeftReason::kNotFound) {
    Write(out, kNotFound);
    EndLine(out);
    return;
  }
  Write(out, kLeft);
  switch (reason) {
    case LeftReason::kNotFound: break;  // above
    case LeftReason::kDenied: Write(out, kDenied); break;
    case LeftReason::kUnreadable: Write(out, kUnreadable); break;
    case LeftReason::kTooLong: Write(out, kTooLong); break;
    case LeftReason::kNoName: Write(out, kNoName); break;
    case LeftReason::kRefused:
      Write(out, kRefused);
      WriteBothName(out, name);
      WriteBoth(out, "\"");
      break;
  }
  EndLine(out);
}

void WriteRenaming(FinishOutput& out, const std::string& queued, const std::string& to, std::string_view copy_of) {
  WriteLogName(out, queued);
  Check(ChannelWrite(out.log, kRenamingLog));
  Check(ChannelWrite(out.log, to));
  if (!copy_of.empty()) {
    Check(ChannelWrite(out.log, kCopyLog));
    Check(ChannelWrite(out.log, copy_of));
  }
  Check(ChannelWrite(out.log, kRenamingEnd));
  Check(ChannelLineEnd(out.log));
  // On the disk before the rename: the undo then knows of every rename
  // made, also after a kill.
  Check(ChannelWriteOut(out.log));
}

void WriteNotRenamed(FinishOutput& out, const std::string& queued, const std::string& to) {
  WriteLogName(out, queued);
  Check(ChannelWrite(out.log, kNotRenamedLog));
  Check(ChannelWrite(out.log, to));
  Check(ChannelWrite(out.log, kNotRenamedEnd));
  Check(ChannelLineEnd(out.log));
}

void WriteRenamed(FinishOutput& out, const std::string& to, std::string_view copy_of) {
  Check(ChannelWrite(out.console, kRenamed));
  WriteConsoleName(out.console, to);
  if (!copy_of.empty()) {
    Check(ChannelWrite(out.console, kCopy));
    WriteConsoleName(out.console, copy_of);
  }
  Check(ChannelWrite(out.console, "\""));
  Check(ChannelLineEnd(out.console));
}

void WriteNoQueuedFiles(FinishOutput& out) { ReportOutcome(out.console, kNoFilesConsole, out.log, kNoFilesLog); }

void WriteFinishTotal(FinishOutput& out) {
  Write(out, kTotal);
  WriteNumber(out, out.renamed);
  Write(out, kTotalCopies);
  WriteNumber(out, out.copies);
  Write(out, kTotalLeft);
  WriteNumber(out, out.left);
  WriteBoth(out, ".");
  EndLine(out);
}
