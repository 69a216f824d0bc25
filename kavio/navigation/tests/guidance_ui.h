// What the guidance tests on the running program share: the sample town in a fresh data
// root, and a route put on the map view.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "direction_maps.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/drawlog.h"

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

// What is wrong with the texts the panel draws when painted afresh: a text cut by its area's
// edge, a text under another area that lies over its own, two texts over each other. Each
// text belongs to its area by what it says and when it comes (the name area's come first).
// Empty when every text shows whole and alone.
inline std::vector<std::string> PanelTextFaults(CNavPanel& panel) {
  struct Box {
    CString text;
    int area;
    CRect rect;  // in the view
  };
  ui::DrawRecorder recorder;
  panel.MarkDirtyKeepingTexts();
  panel.Paint(0, 0);
  std::vector<Box> boxes;
  bool pastName = false;
  for (const ui::DrawCall& call : recorder.Of(ui::DrawKind::Text)) {
    int area = CNavPanel::kDistance;
    if (!pastName && call.text == panel.DistanceText()) {
      pastName = true;  // the distance area comes after the name area, before the to-go area
    } else if (call.text == panel.ToGoText()) {
      area = CNavPanel::kToGo;
    } else if (!pastName && call.text != panel.UnitText()) {
      area = CNavPanel::kName;  // the name's lines, and in the box the street driven
    }
    CWnd* control = panel.Control(static_cast<CNavPanel::Area>(area));
    CClientDC dc(control);
    LOGFONT lf{};
    lf.lfHeight = call.fontHeight;
    lf.lfWeight = call.fontWeight;
    std::char_traits<char16_t>::copy(lf.lfFaceName, call.face.GetString(),
                                     std::min<size_t>(static_cast<size_t>(call.face.GetLength()) + 1, LF_FACESIZE));
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    const CSize size = dc.GetTextExtent(call.text);
    dc.SelectObject(old);
    const CRect& at = panel.AreaRect(static_cast<CNavPanel::Area>(area));
    boxes.push_back({call.text, area, CRect(CPoint(at.left + call.points[0].x, at.top + call.points[0].y), size)});
  }
  std::vector<std::string> faults;
  const auto name = [](const Box& b) { return "\"" + b.text.ToUtf8() + "\""; };
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const CRect& own = panel.AreaRect(static_cast<CNavPanel::Area>(b.area));
    CRect inside;
    if (!inside.IntersectRect(b.rect, own) || inside != b.rect) faults.push_back(name(b) + " is cut by its area");
    // Areas made later lie over the earlier ones.
    for (int over = b.area + 1; over < CNavPanel::kAreas; ++over) {
      CRect hidden;
      if (hidden.IntersectRect(b.rect, panel.AreaRect(static_cast<CNavPanel::Area>(over))))
        faults.push_back(name(b) + " lies under area " + std::to_string(over));
    }
    for (size_t k = i + 1; k < boxes.size(); ++k) {
      CRect both;
      if (both.IntersectRect(b.rect, boxes[k].rect)) faults.push_back(name(b) + " overlaps " + name(boxes[k]));
    }
  }
  return faults;
}

// Saves the device screen as `name` in the screenshot folder.
inline bool Shoot(testhost::Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  return h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR "/") + name);
}

}  // namespace guidance_test
