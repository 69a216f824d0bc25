#pragma once

#include "internal.h"

namespace ui {

// Creates a template's control as a child of the dialog's widget and registers it.
CWnd* CreateControl(const AfxControlTemplate& tpl, CWnd* dialog);
// A control's kind, for Tab order and keys.
bool IsPushButton(const WindowRecord& rec);
bool TakesFocus(const WindowRecord& rec);
// Presses a push button as a tap would.
void ClickButton(const WindowRecord& rec);

}  // namespace ui
