// The home screen's periodic refresh query.
#include "glimtile.h"

namespace glimtile {

namespace {

constexpr DWORD kMinHeight = 5;
constexpr DWORD kMaxHeight = 23;
constexpr BYTE kBatteryCharging = 0x08;

}  // namespace

bool RefreshItem(ModuleState& state, TODAYLISTITEM* item, const SYSTEM_POWER_STATUS_EX& power) {
  if (item != nullptr) {
    const DWORD height = item->grfFlags;
    item->cyp = height < kMinHeight || height > kMaxHeight ? kLargeHeight : height;
  }
  state.onExternalPower = power.ACLineStatus == AC_LINE_ONLINE;
  state.charging = (power.BatteryFlag & kBatteryCharging) != 0;
  // The first query after creation always asks for a redraw: -1 is no percentage.
  if (power.BatteryLifePercent == state.lastBatteryPercent) {
    state.redrawNeeded = false;
    return false;
  }
  state.redrawNeeded = true;
  state.lastBatteryPercent = power.BatteryLifePercent;
  return true;
}

}  // namespace glimtile
