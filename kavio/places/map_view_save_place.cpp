// Tools > Save a Place: the map centre, a route end or a typed latitude and longitude handed
// to the save menu.
#include <optional>

#include "frame/button_menu_dlg.h"
#include "frame/geo_constants.h"
#include "frame/map_view.h"
#include "frame/message_box.h"
#include "navigation/road_info.h"
#include "places/favorite_texts.h"
#include "resources/resource.h"

namespace {

constexpr int kFirstItem = 10;
enum Item { kMapCentre, kDestination, kOrigin, kTypedPoint, kItems };

// The save menu's label marks a place saved from here.
constexpr LPCTSTR kSavedPlacePrefix = u"N!!";

constexpr LPCTSTR kLatitudeTitle = u"Latitude";
constexpr LPCTSTR kLongitudeTitle = u"Longitude";
constexpr LPCTSTR kBadLatitude = u"Please enter the latitude in degrees, from -90 to 90.";
constexpr LPCTSTR kBadLongitude = u"Please enter the longitude in degrees, from -180 to 180.";

struct Coordinate {
  LPCTSTR title;
  UINT entryKind;
  double limitDegrees;
  LPCTSTR refusal;
};
constexpr Coordinate kLatitude{kLatitudeTitle, COnScreenKeyboard::kLatitudeEntry, kMaxLatitude, kBadLatitude};
constexpr Coordinate kLongitude{kLongitudeTitle, COnScreenKeyboard::kLongitudeEntry, kMaxLongitude, kBadLongitude};

enum class Asked { kPoint, kBackToMenu, kStopped };

// The road under the visible map's centre (the middle of its uncovered part, where the
// crosshair stands) and its description, else the bare point there.
BinPoint MapCentrePlace(CMapView& view) {
  const CPoint middle = ViewMiddle(view.proj);
  const int x = middle.x, y = middle.y;
  BinPoint point{};
  if (view.PickFeatureAtScreenPoint(x, y, point)) {
    view.foundPlaceText =
        CRoadInfo(view.reader).DescribeRoad(view.pickList[0]) + u"!" + CMapView::FormatPointText(point);
    return point;
  }
  view.ScreenToMap(x, y, point, FALSE);
  view.foundPlaceText = CMapView::NamedPointText({}, point);
  return point;
}

// One coordinate in map units, asked until it reads as degrees within its limit; nothing
// when the question was left (the entry's back flag tells how). `text` keeps what was typed.
std::optional<int32_t> AskCoordinate(CTextEntryDlg& entry, const Coordinate& coordinate, CString& text) {
  for (;;) {
    const TextEntryQuestion question{.title = coordinate.title,
                                     .text = text,
                                     .page = COnScreenKeyboard::kDigitPage,
                                     .entryKind = coordinate.entryKind,
                                     .backAllowed = true};
    if (entry.Ask(question) != IDOK) return std::nullopt;
    text = entry.text;
    if (const std::optional<int32_t> units = kavio::TypedMapUnits(text.ToUtf8(), coordinate.limitDegrees)) {
      return units;
    }
    ShowMessageBox(coordinate.refusal, 1, 0, 0);
  }
}

// Back from the longitude asks the latitude again as it was typed; back from the latitude
// returns to the menu.
Asked AskTypedPoint(CMapView& view, BinPoint& point) {
  CTextEntryDlg& entry = view.address.textEntry;
  CString latitudeText;
  for (;;) {
    const std::optional<int32_t> y = AskCoordinate(entry, kLatitude, latitudeText);
    if (!y) return entry.backFlag ? Asked::kBackToMenu : Asked::kStopped;
    CString longitudeText;
    const std::optional<int32_t> x = AskCoordinate(entry, kLongitude, longitudeText);
    if (x) {
      point = BinPoint{*x, *y};
      view.foundPlaceText = CMapView::NamedPointText({}, point);
      return Asked::kPoint;
    }
    if (!entry.backFlag) return Asked::kStopped;
  }
}

}  // namespace

void CMapView::OnSaveAPlace() {
  for (;;) {
    BinPoint point{};
    switch (RunPagedButtonMenu(kFirstItem, kItems) - IDC_MENU_ITEM_FIRST) {
      case kMapCentre: point = MapCentrePlace(*this); break;
      case kDestination: point = routeState.destination.point; break;
      case kOrigin: point = routeState.origin.point; break;
      case kTypedPoint:
        switch (AskTypedPoint(*this, point)) {
          case Asked::kPoint: break;
          case Asked::kBackToMenu: continue;
          case Asked::kStopped: return;
        }
        break;
      default: return;
    }
    SavePlaceMenu(point.x, point.y, kSavedPlacePrefix + foundPlaceText);
    return;
  }
}
