#include "frame/startup_splash.h"

namespace {
BOOL enabled = FALSE;
}

void CStartupSplash::Enable(BOOL enable) { enabled = enable; }
BOOL CStartupSplash::IsEnabled() { return enabled; }
void CStartupSplash::Show(CWnd*) {}
BOOL CStartupSplash::FilterMessage(MSG*) { return FALSE; }
