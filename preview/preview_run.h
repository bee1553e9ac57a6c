// melotrim-preview: shows what melotrim would do in the working directory,
// and changes nothing. Returns the exit status (0, or kFailureStatus (217) when its own
// console fails).
#pragma once

int RunPreviewProgram();
