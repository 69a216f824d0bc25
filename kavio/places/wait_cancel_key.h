// The Cancel key of the dialogs that wait for the network (an online request, a map
// download): one size and place, and the keys that must not press it.
#pragma once

#include <memory>

#include "ui/afxwin.h"

// The Cancel key (IDCANCEL's faces) made and placed at `dialog`'s bottom right.
std::unique_ptr<CBitmapButton> PlaceWaitCancelKey(CDialog& dialog);

// Enter and Space would press the focused Cancel key: only the key itself and Esc end a wait.
bool PressesFocusedKey(const MSG& msg);
