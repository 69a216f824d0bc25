// kavio [MAP]: the program in a real window, or headless under QT_QPA_PLATFORM=offscreen.
// Developer options before the map: --screenshot FILE --quit-after MS (write the screen and
// exit after that time), --screen WxH (240x320, 320x240 or 240x240), --zoom N.
#include "frame/kavio_app.h"
#include "frame/startup_splash.h"

int main(int argc, char** argv) {
  CStartupSplash::SetShownAtStart(TRUE);
  return AfxWinMain(theApp, argc, argv);
}
