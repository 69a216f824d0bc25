// kavio [MAP]: the program in a real window, or headless under QT_QPA_PLATFORM=offscreen.
// Developer options before the map: --screenshot FILE --quit-after MS (write the screen and
// exit after that time), --quit-when-settled MS (the same as soon as the start is done and the
// first map shown, after MS at the latest), --accept-warning (take the start's warning as
// accepted, for runs without a user), --screen WxH (240x320, 320x240 or 240x240), --zoom N.
#include "frame/kavio_app.h"
#include "frame/startup_splash.h"
#include "platform/sdl_sound.h"

int main(int argc, char** argv) {
  CStartupSplash::SetShownAtStart(TRUE);
  AfxAddDeveloperFlag("--accept-warning", [] { CStartupSplash::SetWarningAccepted(TRUE); });
  // Only the program plays through the host's audio; tests run the application on the
  // quiet or the recording sound device.
  platform::SdlSoundDevice sound;
  platform::SetSoundDevice(&sound);
  const int status = AfxWinMain(theApp, argc, argv);
  platform::SetSoundDevice(nullptr);
  return status;
}
