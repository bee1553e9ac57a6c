// melotrim-preview: what melotrim would do in the working directory, before
// anything happens; the passes' own code run over a picture of the folder.
#include "preview/preview_run.h"

int main() { return RunPreviewProgram(); }
