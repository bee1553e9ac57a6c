// The banner lines every program of the family shows alike, in code page
// 866: the version, and melotrim's and melotrim-preview's author, e-mail and
// web lines. Each program's text table names the lines of its own.
#pragma once

#include "vocabulary/codepage.h"
#include "vocabulary/version.h"

constexpr auto kVersionLine = Cp866(u8"Версия " MELOTRIM_VERSION);
constexpr auto kAuthorLine = Cp866(u8"Автор: команда Melotrim");
constexpr auto kEmailLine = Cp866(u8"e-mail: melotrim@example.org");
constexpr auto kWebLine = Cp866(u8"WWW: https://melotrim.example.org/");
static_assert(kVersionLine.size == 7 + kVersionLength && kAuthorLine.size == 23);
static_assert(kEmailLine.size == 28 && kWebLine.size == 34);
