#include "platform/system_name_rules.h"

#include "vocabulary/names.h"
#include "vocabulary/numbered_names.h"

namespace {

// The device names that Windows reserves in every folder.
constexpr std::string_view kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

}  // namespace

NameRefusal WindowsNameRefusal(std::string_view name, std::size_t name_units, std::size_t folder_units) {
  // The folder's path with the separator before the name.
  const NameLimits limits = WindowsNameLimits(static_cast<int>(folder_units) + 1);
  if (name_units > static_cast<std::size_t>(limits.name_max)) return NameRefusal::kNameTooLong;
  if (static_cast<std::size_t>(limits.folder_length) + name_units > static_cast<std::size_t>(limits.path_max)) {
    return NameRefusal::kPathTooLong;
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return NameRefusal::kTrailingDot;
  // "CON", "con.mid", "Con .txt": the part before the first dot, spaces at
  // its end cut off, names the device.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : kDeviceNames) {
    // The whole base, ASCII letters compared without regard to case.
    if (base.size() == device.size() && EndsWithIgnoringCase(base, device)) return NameRefusal::kDeviceName;
  }
  return NameRefusal::kNone;
}

NameRefusal PosixNameRefusal(std::size_t disk_bytes, std::size_t name_max) {
  return disk_bytes > name_max ? NameRefusal::kNameTooLong : NameRefusal::kNone;
}
