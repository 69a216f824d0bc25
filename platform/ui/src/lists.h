// The Qt widgets behind the list controls, for the dialog templates.
#pragma once

#include "internal.h"

namespace ui {

QWidget* NewListBoxWidget(QWidget* parent);
// A report list of one column that fills the list's width.
QWidget* NewListViewWidget(QWidget* parent, DWORD style);
// Sends a notification to the control's parent, as the device does, synchronously.
void NotifyParent(const WindowRecord& control, NMHDR& header, UINT code);

}  // namespace ui
