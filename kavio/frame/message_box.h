// The program's message box (its own dialog, not the system's).
#pragma once

#include <platform/afx.h>

// Shows `text` with 1 to 6 buttons and closes by itself after timeoutMs (0: never).
// Returns 1 for OK and for the extra buttons, 2 for cancel and for the time-out.
int ShowMessageBox(LPCTSTR text, int buttonCount, int noMargin, int timeoutMs);
inline constexpr int kYes = 1;
// A yes/no question: kYes, or 2 for no.
int AskYesNo(LPCTSTR text, int noMargin);

// What a reader says of a file that cannot be read: this heading, then the file's device path.
inline constexpr char16_t kErrorToOpen[] = u"Error to open:\r\n\r\n";
inline int ShowUnreadableFile(const CString& devicePath) {
  return ShowMessageBox(CString(kErrorToOpen) + devicePath, 1, 0, 0);
}

// What a command that needs the receiver shows while it is off: it names the controls the
// screen shows for turning it on (the top-left button's face reads "GPS"; the button is
// there only while the map follows the position, the Tools menu always).
inline constexpr LPCTSTR kGpsOffMessage =
    u"Please tap the GPS button or Tools > Turn GPS On/Off to turn on GPS and try again.";
