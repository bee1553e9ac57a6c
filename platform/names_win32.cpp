// What names the Win32 body takes: the plain-name rule (the ANSI code
// page's lead bytes; no closing dot or space, no device name) and the limits of a new name in the working folder.
// They ask nothing of a folder's entries, so the preview's picture, which
// stands in for the folder part, links them too.
#include <windows.h>

#include "platform/services.h"
#include "platform/win32_body.h"
#include "vocabulary/name_rules.h"

bool IsPlainName(std::string_view name) { return IsWindowsPlainName(name, win32_body::AnsiLeadByte); }

NameLimits FolderNameLimits() { return win32_body::CurrentFolderNameLimits(); }
