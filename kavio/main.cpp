// kavio [MAP]: the program in a real window, or headless under QT_QPA_PLATFORM=offscreen.
// Developer options before the map: --screenshot FILE --quit-after MS (write the screen and
// exit after that time), --screen WxH (240x320, 320x240 or 240x240), --zoom N.
#include "frame/kavio_app.h"
#include "frame/startup_splash.h"
#include "platform/sdl_sound.h"

int main(int argc, char** argv) {
  CStartupSplash::SetShownAtStart(TRUE);
  // Only the program plays through the host's audio; tests run the application on the
  // quiet or the recording sound device.
  platform::SdlSoundDevice sound;
  platform::SetSoundDevice(&sound);
  const int status = AfxWinMain(theApp, argc, argv);
  platform::SetSoundDevice(nullptr);
  return status;
}
