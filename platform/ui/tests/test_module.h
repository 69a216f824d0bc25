// What the test module and the program that loads it agree on.
#pragma once

#include "ui/win32.h"

// The class that the module registers while it is loaded.
constexpr const char16_t* kProbeItemClass = u"ProbeItem";
// Sent by the module's window to its parent with an HDC in wParam: the parent paints the
// background under the window there.
constexpr UINT WM_PROBE_BACKGROUND = WM_USER + 101;
constexpr UINT kProbeIconId = 100;
