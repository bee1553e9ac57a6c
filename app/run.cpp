#include "app/run.h"

#include <string_view>

#include "passes/passes.h"
#include "platform/checked_lines.h"
#include "platform/failure_path.h"
#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

namespace {

// The banner, in code page 866.
constexpr auto kBanner1 = Cp866(u8">>> Melotrim <<<");
constexpr auto kBanner2 = Cp866(u8"Программа переименовывания MIDI-файлов, достатых из дисков Karaoke.");
constexpr auto kBanner3 = Cp866(u8"Версия " MELOTRIM_VERSION);
constexpr auto kBanner4 = Cp866(u8"Должна быть запущена из папки с *.mid файлами!");
constexpr auto kBanner5 = Cp866(u8"Автор: команда Melotrim");
constexpr auto kBanner6 = Cp866(u8"e-mail: melotrim@example.org");
constexpr auto kBanner7 = Cp866(u8"WWW: https://melotrim.example.org/");
// Line 8 is empty: a line end alone.
constexpr auto kBanner9 = Cp866(u8"Для начала процесса нажмите any key :)");
static_assert(kBanner1.size == 16);
static_assert(kBanner2.size == 67);
static_assert(kBanner3.size == 7 + kVersionLength);
static_assert(kBanner4.size == 46);
static_assert(kBanner9.size == 38);

// The steps of the run, in order. A failed check throws RunFailure to
// RunWithFailurePath, which reports it; `log` may be open then.
void RunSteps(TextChannel& console, LineInput& input, TextChannel& log) {
  WriteBanner(console, {kBanner1, kBanner2, kBanner3, kBanner4, kBanner5, kBanner6, kBanner7}, kBanner9);

  OpenRunLog(log);
  Check(ReadLine(input));
  RunBothPasses(console, log);
  Check(ReadLine(input));
}

}  // namespace

int RunProgram() { return RunWithFailurePath(RunSteps); }
