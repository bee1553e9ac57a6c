// melotrim-finish: gives every file that melotrim left queued in the
// working directory a name: its tags' name, numbered where it is taken, or
// the name it had before it was queued.
#include "finish/finish_run.h"

int main() { return RunFinishProgram(); }
