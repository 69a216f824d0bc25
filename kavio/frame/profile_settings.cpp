#include "frame/profile_settings.h"

#include <algorithm>

#include "ui/afxwin.h"

namespace {}  // namespace

int LimitSetting(const IntSetting& setting, int stored) {
  if (setting.outside == Outside::kSwitchOn) return stored != 0 ? 1 : 0;
  const bool inside = stored >= setting.low && stored <= setting.high &&
                      (setting.listed.empty() || std::ranges::find(setting.listed, stored) != setting.listed.end());
  if (inside) return stored;
  if (setting.outside == Outside::kDefault) return setting.defaultValue;
  return std::clamp(stored, setting.low, setting.high);
}

int ReadSetting(const IntSetting& setting) {
  // The profile keeps 32-bit words; the program reads them as signed, as it writes them.
  const auto stored = static_cast<int>(AfxGetApp()->GetProfileInt(kSettings, setting.name, setting.defaultValue));
  return LimitSetting(setting, stored);
}
