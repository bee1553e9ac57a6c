// melotrim-all-undo: takes the last melotrim-all back: melotrim-undo in
// each folder its log lists, in the reverse of the walk's order.
#include "walk/walk_run.h"

int main() { return RunTakeBackProgram(); }
