// Melotrim: renames the karaoke MIDI files of the working directory after the
// artist and title tags in their first bytes.
#include "app/run.h"

int main() { return RunProgram(); }
