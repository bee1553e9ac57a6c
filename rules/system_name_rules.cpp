#include "rules/system_name_rules.h"

#include "vocabulary/name_rules.h"
#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

NameRefusal WindowsNameRefusal(std::string_view name, std::size_t name_units, std::size_t folder_units) {
  // The folder's path with the separator before the name.
  const NameLimits limits = WindowsNameLimits(static_cast<int>(folder_units) + 1);
  if (name_units > static_cast<std::size_t>(limits.name_max)) return NameRefusal::kNameTooLong;
  if (static_cast<std::size_t>(limits.folder_length) + name_units > static_cast<std::size_t>(limits.path_max)) {
    return NameRefusal::kPathTooLong;
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return NameRefusal::kTrailingDot;
  if (IsWindowsDeviceName(name)) return NameRefusal::kDeviceName;
  return NameRefusal::kNone;
}

NameRefusal PosixNameRefusal(std::size_t disk_bytes, std::size_t name_max) {
  return disk_bytes > name_max ? NameRefusal::kNameTooLong : NameRefusal::kNone;
}
