// What names the POSIX body takes: the plain-name rule and the limits of a
// new name. They ask nothing of the folder, so the preview's picture, which
// stands in for the folder part, links them too.
#include "platform/services.h"
#include "vocabulary/name_rules.h"
#include "vocabulary/numbered_names.h"

bool IsPlainName(std::string_view name) { return IsPlainName(name, kPosixPathCharacters, NoLeadBytes); }

NameLimits FolderNameLimits() { return kLinuxNameLimits; }
