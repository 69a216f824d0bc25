// The home-screen item's module-wide state and the pieces its files share. The home screen
// calls the module from its one UI thread, so plain module-wide variables are enough.
#pragma once

#include "platform/registry.h"
#include "platform/shell.h"
#include "ui/today.h"
#include "ui/win32.h"

#define GLIMTILE_EXPORT extern "C" __attribute__((visibility("default")))

namespace glimtile {

// Resource ids of the module.
constexpr UINT kIconId = 100;
constexpr UINT kOptionsTemplateId = 500;
constexpr int kTitleControlId = 101;
constexpr int kSmallButtonId = 103;
constexpr int kMediumButtonId = 104;
constexpr int kLargeButtonId = 105;

// Item heights in pixels, as the options dialog offers them and "Flags" stores them.
constexpr DWORD kSmallHeight = 5;
constexpr DWORD kMediumHeight = 16;
constexpr DWORD kLargeHeight = 20;

inline constexpr const char16_t* kWindowClass = u"MyGlimtileWnd";

struct ModuleState {
  HINSTANCE instance = nullptr;
  // Text height plus external leading of the item window's DC, measured at creation.
  int lineHeight = 0;
  // -1 until the first refresh after the window was created.
  int lastBatteryPercent = -1;
  bool onExternalPower = false;
  bool charging = false;
  bool redrawNeeded = false;
  // The options dialog's title font and the record the dialog edits.
  HFONT titleFont = nullptr;
  TODAYLISTITEM* editedItem = nullptr;
};

ModuleState& State();

LRESULT ItemWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The refresh query: sizes the item from its option flags and reads the power status.
// True when the battery percentage changed since the last query (the first always counts).
bool RefreshItem(ModuleState& state, TODAYLISTITEM* item, const SYSTEM_POWER_STATUS_EX& power);

// The item's "Flags" in its own key under HKEY_LOCAL_MACHINE "Software\Microsoft\today\items".
// Without such a key nothing is read or written and `value` keeps what it held.
enum class FlagsAccess { Read, Write };
void ItemFlagsValue(FlagsAccess access, DWORD& value);

// The options dialog's radio button for a stored height.
int RadioButtonForHeight(DWORD height);

}  // namespace glimtile
