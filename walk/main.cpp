// melotrim-all: names the files of a whole collection: melotrim and then
// melotrim-finish in the working directory and in every folder below it
// that holds *.mid or *._mlt_ files, each as if started there.
#include "walk/walk_run.h"

int main() { return RunWalkProgram(); }
