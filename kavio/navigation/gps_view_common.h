// The device's system colours that the GPS views paint with (the standard scheme), and
// the tap that their child windows pass on.
#pragma once

#include "ui/afxwin.h"

constexpr COLORREF kButtonFaceColour = RGB(192, 192, 192);
constexpr COLORREF kHighlightColour = RGB(0, 0, 128);
constexpr COLORREF kWindowColour = RGB(255, 255, 255);
constexpr COLORREF kDarkShadowColour = RGB(0, 0, 0);

// The GPS views' child windows cover them: a tap on a child is the view's tap.
inline void PassTapToParent(CWnd* child, UINT flags, CPoint point) {
  CWnd* parent = child->GetParent();
  if (!parent) return;
  child->ClientToScreen(&point);
  parent->ScreenToClient(&point);
  parent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}
