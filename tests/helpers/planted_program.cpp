// Test helper (Windows): a program planted under a Melotrim program's name
// (melotrim.exe, ...) in a folder that the menu is used on, or in the
// working directory Explorer gives the launcher. Were it ever started, it
// leaves the file planted-program-ran.txt in its current directory and ends
// with status 99; the launcher must start only the programs installed
// beside it.
#include <cstdio>

int main() {
  if (std::FILE* mark = std::fopen("planted-program-ran.txt", "wb")) std::fclose(mark);
  return 99;
}
