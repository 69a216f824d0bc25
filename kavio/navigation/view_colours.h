// The device's system colours that the GPS views paint with (the standard scheme).
#pragma once

#include <platform/afx.h>

constexpr COLORREF kButtonFaceColour = RGB(192, 192, 192);
constexpr COLORREF kHighlightColour = RGB(0, 0, 128);
constexpr COLORREF kWindowColour = RGB(255, 255, 255);
constexpr COLORREF kDarkShadowColour = RGB(0, 0, 0);
