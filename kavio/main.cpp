// kavio [MAP]: the program in a real window, or headless under QT_QPA_PLATFORM=offscreen.
// Developer options before the map: --screenshot FILE --quit-after MS (write the screen and
// exit after that time), --quit-when-settled MS (the same as soon as the start is done and the
// first map shown, after MS at the latest), --accept-warning (take the start's warning as
// accepted, for runs without a user), --screen WxH (240x320, 320x240 or 240x240), --zoom N.
// --help prints them and ends.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "frame/kavio_app.h"
#include "frame/startup_splash.h"
#include "platform/sdl_sound.h"

namespace {

constexpr char kUsage[] =
    "Usage: kavio [options] [MAP.tgx]\n"
    "Without a map the program opens the map it had open last.\n"
    "\n"
    "  --screen WxH             the screen's size: 240x320 (the default), 320x240 or 240x240\n"
    "  --zoom N                 the window shown N times larger (default: the largest that fits, at most 3)\n"
    "  --screenshot FILE --quit-after MS\n"
    "                           after MS milliseconds write the screen to FILE (PNG) and exit\n"
    "  --screenshot FILE --quit-when-settled MS\n"
    "                           write the screen and exit once the start is done and the first map\n"
    "                           shown (after MS at the latest)\n"
    "  --accept-warning         take the start's warning as accepted (a run without a user)\n"
    "  --help                   print this and end\n";

bool AsksForHelp(int argc, char** argv) {
  return std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string_view(a) == "--help"; });
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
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
