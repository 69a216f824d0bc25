#pragma once

#include "internal.h"

namespace ui {

// Creates a template's control as a child of the dialog's widget and registers it.
CWnd* CreateControl(const AfxControlTemplate& tpl, CWnd* dialog);
// A control's kind, for Tab order and keys.
bool IsPushButton(const WindowRecord& rec);
bool TakesFocus(const WindowRecord& rec);
// The layer a client DC on a picture static draws into; null for other controls.
QImage* PictureLayer(const WindowRecord& rec);
// The control after `from` (before it when backwards) among the parent's controls that take
// the focus, in creation order and wrapping round; the first (last) when `from` is none of
// them; null when there is none.
WindowRecord* NextInTabOrder(HWND parent, HWND from, bool backwards);
// Presses a push button as a tap would.
void ClickButton(const WindowRecord& rec);
bool IsRadioButton(const WindowRecord& rec);
// A radio button's check; the program's changes send nothing to the parent.
bool ButtonChecked(const WindowRecord& rec);
void SetButtonChecked(const WindowRecord& rec, bool checked);

}  // namespace ui
