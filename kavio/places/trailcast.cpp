// The frame's side of position sharing.
#include "frame/main_frame.h"

// Starting and stopping position sharing comes with the online services; until then the
// command is taken and does nothing.
void CMainFrame::OnTrailcast() {}
