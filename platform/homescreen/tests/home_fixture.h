// The home screen run through the test host on a fresh data root, with the test modules'
// device names pointed at their builds, and what the screen shows checked by pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "homescreen/background.h"
#include "homescreen/home_screen_app.h"
#include "item_registry.h"
#include "probe_item.h"
#include "testhost/host.h"
#include "ui/device.h"

constexpr int kDesktopTop = ui::kTopBarHeight;

// Device-screen row `y` as the home screen's background paints it.
inline COLORREF Background(int y) {
  const CRect desktop = ui::VisibleDesktop();
  return homescreen::BackgroundColour(y - desktop.top, desktop.Height());
}

// The first row at or below `from` where column `x` is black: a probe's edge.
inline int BlackRowFrom(const testhost::Host::Capture& screen, int x, int from) {
  for (int y = from; y < screen.height; ++y) {
    if (screen.Pixel(x, y) == RGB(0, 0, 0)) return y;
  }
  return -1;
}

// Rows [top, bottom) of column x show the background (the watermark under an item).
inline void ExpectBackground(const testhost::Host::Capture& screen, int x, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    ASSERT_EQ(screen.Pixel(x, y), Background(y)) << "at " << x << "," << y;
  }
}

class HomeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLibraryPath(u"Glimtile.dll", GLIMTILE_MODULE);
    platform::SetLibraryPath(u"Probe.dll", PROBE_MODULE);
    platform::SetLibraryPath(u"ProbeWithoutOptions.dll", PROBE_MODULE_WITHOUT_OPTIONS);
    platform::SetLibraryPath(u"ProbeWithoutInitialize.dll", PROBE_MODULE_WITHOUT_INITIALIZE);
    *Probe(u"Probe.dll") = ProbeState{};
  }
  void TearDown() override {
    for (const char16_t* name :
         {u"Glimtile.dll", u"Probe.dll", u"ProbeWithoutOptions.dll", u"ProbeWithoutInitialize.dll"}) {
      platform::SetLibraryPath(name, {});
    }
  }

  // A probe module's state. The test keeps each probe loaded for the whole run, so that
  // its window class never outlives its code.
  static ProbeState* Probe(const char16_t* name) {
    HMODULE module = LoadLibrary(name);
    auto control = reinterpret_cast<ProbeControlFn>(GetProcAddress(module, u"ProbeControl"));
    return control ? control() : nullptr;
  }

  static void RunHome(const std::function<void(testhost::Host&)>& scenario, testhost::HostOptions options = {}) {
    CHomeScreenApp app(kProduct);
    testhost::Host::Run([&](testhost::Host&) { app.InitInstance(); }, scenario, {}, options);
  }

  testhost::FreshDataRoot root_;
};
