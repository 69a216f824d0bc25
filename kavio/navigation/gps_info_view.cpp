/*
 * Shows the receiver's current fix as a compass dial beside a block of text lines. The guidance
 * tick runs UpdateFromFix, which takes one snapshot, works out bearing and distance to the target,
 * hands the dial its values and stores the rest in readout. Painting then formats readout afresh,
 * so drawing never consults the receiver. OnSize sets readoutRect, which both the drawing and the
 * tick's invalidation rely on. A tap on the view asks the frame for the map.
 */
#include "navigation/gps_info_view.h"

#include <algorithm>
#include <cmath>

#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/utility.h"
#include "navigation/nmea_parse.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"

namespace {
constexpr UINT kChildId = 65535;
constexpr int kInitialChildSize = 10;
constexpr int kWideViewWidth = 240;
constexpr int kReadoutInset = 3;
constexpr int kTabColumns = 8;

// Chained with the next factor to turn map units into miles: 10000 units are about 1.490 km, or
// 0.926 miles.
constexpr double kKilometresPerMapUnit = 0.00014901161193847656;
constexpr double kMilesPerKilometre = 0.621371192237334;
constexpr double kKilometresPerMile = 1.609;
constexpr double kMetresPerMile = 1609.0;
constexpr double kFeetPerMile = 5280.0;
constexpr double kMetresPerFoot = 0.3048;
// Below this many miles (200 feet) the distance is shown in the small unit.
constexpr double kSmallUnitMiles = 0.0378787;
constexpr double kDegreesPerRadian = 57.29577951308232;
}  // namespace

// A value outside its range is left out and its line keeps the label alone, as for no data.
CString FormatGpsReadout(const GpsReadout& v, BOOL metric) {
  // Inputs are feet, miles per hour and miles; metric converts only here. Each line must end in a
  // newline, because DrawReadout draws nothing after the last one.
  CString lines;
  CString line;
  const CString latitude = LatitudeInRange(v.latitude) ? FormatLatitude(v.latitude) : CString();
  line.Format(u"Lat:\t %s\n", static_cast<LPCTSTR>(latitude));
  lines += line;
  const CString longitude = LongitudeInRange(v.longitude) ? FormatLongitude(v.longitude) : CString();
  line.Format(u"Lon:\t %s\n", static_cast<LPCTSTR>(longitude));
  lines += line;
  if (!AltitudeInRange(v.altitude)) {
    line = metric ? u"Alt(m):\t \n" : u"Alt(ft):\t \n";
  } else if (metric) {
    // 1000 feet shows as 305.
    line.Format(u"Alt(m):\t %-5.0f\n", v.altitude * kMetresPerFoot);
  } else {
    line.Format(u"Alt(ft):\t %-5.0f\n", v.altitude);
  }
  lines += line;
  if (TimeInRange(v.hour, v.minute, v.second)) {
    line.Format(u"Time:\t %02.2d:%02.2d:%02.2d\n", v.hour, v.minute, v.second);
  } else {
    line = u"Time:\t \n";
  }
  lines += line;
  if (!SpeedInRange(v.speed)) {
    line = metric ? u"Speed(km/h):\t\n" : u"Speed(mph):\t\n";
  } else if (metric) {
    line.Format(u"Speed(km/h):\t%-7.02f\n", v.speed * kKilometresPerMile);
  } else {
    line.Format(u"Speed(mph):\t%-7.02f\n", v.speed);
  }
  lines += line;
  // 0.02 miles reads 106 ft or 32.180 m. A distance of 0, which also stands for no measurable
  // target, lands here too.
  if (v.distance < kSmallUnitMiles) {
    if (metric) {
      line.Format(u"Distance(m):\t%-7.03f\n", v.distance * kMetresPerMile);
    } else {
      line.Format(u"Distance(ft):\t%-7.0f\n", v.distance * kFeetPerMile);
    }
  } else if (metric) {
    line.Format(u"Distance(km):\t%-7.03f\n", v.distance * kKilometresPerMile);
  } else {
    line.Format(u"Distance(mi):\t%-7.03f\n", v.distance);
  }
  lines += line;
  return lines;
}

IMPLEMENT_DYNCREATE(CGpsInfoView, CView)

BEGIN_MESSAGE_MAP(CGpsInfoView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CGpsInfoView::CGpsInfoView() { font_.CreatePointFont(120, u"Arial"); }

int CGpsInfoView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  const CRect small(0, 0, kInitialChildSize, kInitialChildSize);
  // Returning -1 makes window creation fail, so the view never exists without its dial. The
  // initial size is a placeholder until OnSize.
  return compass.Create(CCompassDial::kClassName, nullptr, WS_CHILD | WS_VISIBLE, small, this, kChildId) ? 0 : -1;
}

// Wider than the portrait screen: the compass on the left two fifths; else on the top four
// ninths, the readout from one pixel below it.
void CGpsInfoView::OnSize(UINT, int cx, int cy) {
  if (cx > kWideViewWidth) {
    // A 320 by 240 view gives the dial 128 pixels of width; a 240 by 268 one takes the other
    // branch and gives it 119 of height.
    const int split = cx * 2 / 5;
    compass.MoveWindow(0, 0, split, cy);
    readoutRect = CRect(split, 0, cx, cy);
  } else {
    const int split = cy * 4 / 9;
    compass.MoveWindow(0, 0, cx, split);
    readoutRect = CRect(0, split + 1, cx, cy);
  }
  Invalidate(FALSE);
}

void CGpsInfoView::OnDraw(CDC* dc) { DrawReadout(dc); }

// One line at a time, each tab expanded to the next stop of eight average characters.
void CGpsInfoView::DrawReadout(CDC* dc) {
  dc->FillSolidRect(readoutRect, RGB(255, 255, 255));
  CFont* oldFont = dc->SelectObject(&font_);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  // At least 1, since the tab arithmetic below divides by it.
  const int tabStop = std::max(1, static_cast<int>(dc->GetTextExtent(u"x").cx) * kTabColumns);
  // Without a frame the readout falls back to US units.
  const std::u16string text(
      static_cast<LPCTSTR>(FormatGpsReadout(readout, GetMainFrame() ? GetMainFrame()->nonUsLocale : 0)));
  const int left = readoutRect.left + kReadoutInset;
  int y = readoutRect.top + kReadoutInset;
  size_t start = 0;
  for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    const std::u16string line = text.substr(start, end - start);
    int x = left;
    int height = dc->GetTextExtent(u"Ag").cy;
    size_t piece = 0;
    for (size_t tab; piece <= line.size(); piece = tab + 1) {
      // With no tab left, the piece runs to the line's end and piece becomes size + 1, ending the
      // loop.
      tab = std::min(line.find(u'\t', piece), line.size());
      const CString part(line.substr(piece, tab - piece).c_str());
      dc->TextOut(x, y, part);
      x += dc->GetTextExtent(part).cx;
      // Always moves on to a later stop: with stops 56 apart, text ending at 56 or 60 continues at
      // 112.
      x = left + ((x - left) / tabStop + 1) * tabStop;
    }
    y += height;
  }
  dc->SelectObject(oldFont);
}

void CGpsInfoView::OnTimer(UINT_PTR id) {
  // The frame posts this timer message to whichever view is active, so a hidden view is not
  // updated.
  if (id != kGuidanceTimer) return;
  UpdateFromFix();
}

void CGpsInfoView::UpdateFromFix() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  const GpsFix fix = theNmeaReceiver.Snapshot();
  // The frame's target first, else the map view's destination.
  const CMapView* map = frame->MapView();
  const bool viewDestination = map && map->routeState.destination.count > 0;
  hasTarget = frame->gpsOn && (frame->destinationValid || viewDestination);
  // The last branch may dereference map: it is reached only when viewDestination is true, which
  // implies map is not null.
  target = !hasTarget                ? POINT{}
           : frame->destinationValid ? frame->destinationPoint
                                     : POINT{map->routeState.destination.point.x, map->routeState.destination.point.y};
  const bool positionInRange = LatitudeInRange(fix.latitude) && LongitudeInRange(fix.longitude);
  const LONG x = positionInRange ? static_cast<LONG>(MapUnitsFromDegrees(fix.longitude)) : 0;
  const LONG y = positionInRange ? static_cast<LONG>(MapUnitsFromDegrees(fix.latitude)) : 0;
  bearing = hasTarget ? HeadingBetweenPoints(x, y, target.x, target.y, TRUE) : 0;
  // Called on every update; the frame itself ignores fixes without status 'A' and stops after
  // three settings.
  frame->SetClockFromFix(fix);
  // A target at exactly 0, 0 counts as unset, leaving the distance 0.
  const bool measurable = hasTarget && positionInRange && fix.status == 'A' && (target.x != 0 || target.y != 0);
  const double miles =
      measurable ? MapDistance(x, y, target.x, target.y) * kKilometresPerMapUnit * kMilesPerKilometre : 0;
  const int course = CourseInRange(fix.course) ? static_cast<int>(fix.course) : CCompassDial::kNoCourse;
  // From a position it cannot place, the dial points nowhere.
  compass.SetValues(course, static_cast<int>(bearing * kDegreesPerRadian), hasTarget && positionInRange);
  // The values are positional and must follow the member order of GpsReadout. They go in
  // unchecked, as FormatGpsReadout does the range tests.
  readout = {fix.latitude, fix.longitude, fix.altitude, fix.speed, miles, fix.hour, fix.minute, fix.second};
  InvalidateRect(readoutRect, FALSE);
}

void CGpsInfoView::OnLButtonDown(UINT, CPoint) {
  if (CMainFrame* frame = GetMainFrame()) frame->SendMessage(WM_COMMAND, ID_VIEW_MAP);
}
