// homescreen: the phone's home screen with its items, in a real window or headless under
// QT_QPA_PLATFORM=offscreen. Developer options as kavio's: --screenshot FILE --quit-after MS
// --quit-when-settled MS --screen WxH --zoom N.
#include "homescreen/home_screen_app.h"

namespace {
CHomeScreenApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(theApp, argc, argv); }
