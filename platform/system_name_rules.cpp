#include "platform/system_name_rules.h"

namespace {

// The device names that Windows reserves in every folder.
constexpr std::string_view kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

NameRefusal WindowsNameRefusal(std::string_view name, std::size_t name_units, std::size_t folder_units) {
  if (name_units > kWindowsNameMax) return NameRefusal::kNameTooLong;
  if (folder_units + 1 + name_units + 1 > kWindowsMaxPath) return NameRefusal::kPathTooLong;
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return NameRefusal::kTrailingDot;
  // "CON", "con.mid", "Con .txt": the part before the first dot, spaces at
  // its end cut off, names the device.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : kDeviceNames) {
    if (SameIgnoringAsciiCase(base, device)) return NameRefusal::kDeviceName;
  }
  return NameRefusal::kNone;
}

NameRefusal PosixNameRefusal(std::size_t disk_bytes, std::size_t name_max) {
  return disk_bytes > name_max ? NameRefusal::kNameTooLong : NameRefusal::kNone;
}
