// homescreen: the phone's home screen with its items, in a real window or headless under
// QT_QPA_PLATFORM=offscreen. Developer options as kavio's: --screenshot FILE --quit-after MS
// --quit-when-settled MS --screen WxH --zoom N.
#include "homescreen/home_screen_app.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "ui/device.h"

namespace {

// The product this host is built for: the layer knows none of these names by itself.
constexpr char16_t kProductTitle[] = u"Kavio";
constexpr homescreen::ProductItem kProductItem{u"Glimtile.dll", u"Kavio"};
constexpr char kProductItemFile[] = "libGlimtile.so";
constexpr char16_t kProductProgram[] = u"\\Program Files\\Kavio\\Kavio.exe";
constexpr char kProductProgramFile[] = "kavio";

CHomeScreenApp theApp(kProductItem);

}  // namespace

int main(int argc, char** argv) {
  ui::SetScreenTitle(kProductTitle);
  platform::SetProgramLibrary(kProductItem.module, kProductItemFile);
  platform::SetInstalledProgram(kProductProgram, kProductProgramFile);
  return AfxWinMain(theApp, argc, argv);
}
