// The whole-number values of the profile's "Settings" section, each with its default and
// the values the program can work with. A hand-edited or damaged profile may hold anything
// (up to the whole 32-bit range); every reader takes the value through its row here, so the
// program never computes with a value outside its row. The profile itself is not rewritten:
// the user's file stays as it is until the user changes the setting.
#pragma once

#include <span>

// The profile section that every setting of the program is kept in.
inline constexpr const char16_t* kSettings = u"Settings";

// What a stored value outside the row's values reads as.
enum class Outside {
  kNearestBound,  // the nearer of low and high
  kDefault,       // the row's default
  kSwitchOn,      // a switch (low 0, high 1): any value but 0 means on
};

struct IntSetting {
  const char16_t* name;
  int defaultValue;
  int low;
  int high;
  Outside outside;
  // When not empty, the only values inside low..high that mean anything.
  std::span<const int> listed = {};
};

// Seconds, in the order the Options row steps through them.
inline constexpr int kTrackingPeriods[] = {10, 30, 60, 300, 1200};
inline constexpr int kListedBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};
// A repeat count of off-route events that guidance adds a few to; far more than a drive gives.
inline constexpr int kMostAutoRouteRepeats = 1000;
inline constexpr int kCountryCount = 19;
// The largest country's region rows; each country's own count is checked where its rows
// are picked.
inline constexpr int kMostRegionRows = 51;

inline constexpr IntSetting kNaviViewSetting{u"NaviView", 1, 0, 3, Outside::kNearestBound};
inline constexpr IntSetting kServerSetting{u"mServer", 0, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kTrackingPeriodSetting{u"mTracking_Period", 30, 10, 1200, Outside::kDefault,
                                                   kTrackingPeriods};
inline constexpr IntSetting kAutoRouteSetting{u"AutoRoute", 0, -1, kMostAutoRouteRepeats, Outside::kNearestBound};
inline constexpr IntSetting kHeadingUpSetting{u"HeadingUp", 0, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kVoiceStyleSetting{u"VoiceStyle", 1, 0, 2, Outside::kNearestBound};
inline constexpr IntSetting kRouteOptionSetting{u"RouteOption", 0, 0, 2, Outside::kNearestBound};
inline constexpr IntSetting kNightViewSetting{u"SysColor", 0, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kTrickleSetting{u"Trickle", 0, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kBirdViewSetting{u"BirdView", 0, 0, 2, Outside::kNearestBound};
inline constexpr IntSetting kBaudRateSetting{u"BaudRate", 4800, 4800, 115200, Outside::kDefault, kListedBaudRates};
inline constexpr IntSetting kBluetoothSetting{u"Bleutooth", 0, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kColorSchemeSetting{u"ColorScheme", 0, 0, 4, Outside::kDefault};
inline constexpr IntSetting kOpenDialogSetting{u"OpenDialog", 1, 0, 1, Outside::kSwitchOn};
inline constexpr IntSetting kCountryIndexSetting{u"CountryIndex", 0, 0, kCountryCount - 1, Outside::kDefault};
inline constexpr IntSetting kStateIndexSetting{u"StateIndex", 4, 0, kMostRegionRows - 1, Outside::kDefault};

// The stored value as the program uses it.
int LimitSetting(const IntSetting& setting, int stored);
// The setting from the profile's "Settings" section; a missing value or one that is not a
// number reads as the default.
int ReadSetting(const IntSetting& setting);
