// What the guidance tests on the running program share: the sample town in a fresh data
// root, and a route put on the map view.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "direction_maps.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

namespace guidance_test {

inline CMapView* View() { return GetMainFrame()->MapView(); }

using kaviotest::SampleTown;

// The view builds on the test map's handles, whose interpretation opens every road; the
// document's own come back at the end.
class RouteOnView {
 public:
  RouteOnView(CMapView* view, const directions_test::TestMap& map, std::vector<RouteRecord> records)
      : view_(view), reader_(view->reader), route_(view->route) {
    view->reader = map.reader();
    view->route = map.route();
    view->routeState.routeCount = static_cast<int>(records.size());
    view->routeState.route = std::move(records);
  }
  ~RouteOnView() {
    view_->FreeDirections();
    view_->routeState.route.clear();
    view_->routeState.routeCount = 0;
    view_->reader = reader_;
    view_->route = route_;
  }

 private:
  CMapView* view_;
  Geodexer* reader_;
  RouteContext* route_;
};

// Saves the device screen as `name` in the screenshot folder.
inline bool Shoot(testhost::Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  return h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR "/") + name);
}

}  // namespace guidance_test
