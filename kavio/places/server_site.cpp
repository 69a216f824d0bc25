// The family of service hosts the main frame chose. In a file of its own so that the
// request objects' window-free tests can stand in for the frame.
#include "frame/main_frame.h"
#include "places/online_servers.h"

int ServerSite() {
  const CMainFrame* frame = GetMainFrame();
  return frame ? frame->serverSite : 0;
}
