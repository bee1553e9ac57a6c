// The walk's look without the preview's code: nothing is known, and the
// walk shows the folders' entry counts alone (folder_look.h).
#include "walk/folder_look.h"

FolderLook LookAtWorkingFolder() { return FolderLook{}; }
