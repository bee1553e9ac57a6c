// Test helper: holds a file as another running program would, with the same
// exclusive open the program uses for its queued files, until its standard
// input ends. Says "held" or "failed CODE" on standard output first.
#include <cstdio>

#include "platform/services.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  OpenedFile file;
  IoResult code = HeadOpen(file, argv[1]);
  if (code != 0) {
    std::printf("failed %d\n", code);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  HeadClose(file);
  return 0;
}
