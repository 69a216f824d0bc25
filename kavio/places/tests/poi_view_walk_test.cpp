// Found points of interest on the real program over the sample town: View > "POIs Found"
// with its check list, a category's list and one point's details, the destination and the
// call made from them, the icons on the map and a hold of the stylus on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "full_menu.h"
#include "platform/shell.h"
#include "poi_writer.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "ui/drawlog.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

using kavio::kDegreesPerMapUnit;
constexpr int kIconHalf = 8;
constexpr UINT kFoodIcon = 304;
constexpr UINT kCashIcon = 301;
// Longer than the map's hold time.
constexpr uint64_t kHoldMs = 700;
constexpr char kNoPoiFound[] = "No POI found.\n\nPlease download POI from server first.";

CMapView* View() { return GetMainFrame()->MapView(); }

const std::vector<poiwrite::CategoryRow> kCategories = {
    {"602101", "Cash"}, {"581208", "Food"}, {"554101", "Fuel"}, {"", "(All Categories)"}};

// A POI of the town `east` and `north` metres from its centre.
poiwrite::PoiRecord TownPoi(double east, double north, const std::string& name2, const std::string& phone) {
  const BinPoint p = townmap::at(east, north);
  poiwrite::PoiRecord r;
  r.latitude = p.y * kDegreesPerMapUnit;
  r.longitude = p.x * kDegreesPerMapUnit;
  r.name1 = "Kahvila";
  r.name2 = name2;
  r.address1 = "Kirkkokatu 3";
  r.address3 = "Lehtola";
  r.address4 = "FI";
  r.phone = phone;
  r.extra = "Open 8-16";
  r.distance = "0.40";
  return r;
}

// The record of the format's own example, far from the town.
poiwrite::PoiRecord ExampleRecord() { return {40.1, -75.2, "A", "B", "C", "", "E", "F", "555-1234", "X", "1.25"}; }

// The map units the program makes of a record's degrees (truncated toward zero).
BinPoint MapPointOf(const poiwrite::PoiRecord& r) {
  constexpr double kMapUnitsPerDegree = 745654.0444444445;
  return {static_cast<int32_t>(std::stod(poiwrite::Degrees(r.longitude)) * kMapUnitsPerDegree),
          static_cast<int32_t>(std::stod(poiwrite::Degrees(r.latitude)) * kMapUnitsPerDegree)};
}

struct PoiTown {
  PoiTown() { WriteFile(Documents() / "mPOI_Cat.lst", poiwrite::CategoryListFile(kCategories)); }
  fs::path Documents() const { return town.root.Path() / "My Documents"; }
  fs::path PoiFile(const std::string& code) const { return Documents() / (code + ".POI"); }
  void WritePois(const std::string& code, const std::vector<poiwrite::PoiRecord>& records) const {
    WriteFile(PoiFile(code), poiwrite::PoiFileBytes(records));
  }
  kaviotest::SampleTown town;
};

// The message box's text as its edit shows it: each CR LF one line break.
std::string Shown(const CString& text) {
  std::string shown = text.ToUtf8();
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  return shown;
}

POINT ScreenOf(Host& h, const BinPoint& p) {
  return h.Query<POINT>([p] {
    POINT s;
    View()->MapToScreen(p.x, p.y, s);
    CPoint c(s);
    View()->ClientToScreen(&c);
    return POINT{c.x, c.y};
  });
}

// The town's centre at a scale where the POIs a few hundred metres apart lie far apart on
// the screen, further than the hold's 6 pixels.
void ShowTownClose(Host& h) {
  constexpr int kCloseScale = 20;
  h.Do([] {
    CMapView* v = View();
    const BinPoint centre = townmap::at(0, 0);
    v->SetCenter(centre.x, centre.y);
    v->SetScale(kCloseScale);
    v->wantedScale = kCloseScale;
    v->SetExtents(v->proj.client.left, v->proj.client.top, v->proj.client.right, v->proj.client.bottom);
    v->Redraw();
  });
}

// View > "POIs Found" with the rows ticked (by index) and OK.
void ShowCategories(Host& h, const std::vector<int>& rows) {
  ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
  ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
  for (int row : rows) h.Tap(h.List(IDC_CHECK_LIST).rows.at(static_cast<size_t>(row)).rect.CenterPoint());
  h.Tap(h.ControlCentre(IDOK));
}

std::vector<std::string> PhoneCalls() {
  std::vector<std::string> calls;
  for (const std::string& call : platform::TakeDeviceCalls())
    if (call.starts_with("PhoneCall")) calls.push_back(call);
  return calls;
}

// The check list, one category's list nearest first with the format's example line, the
// details with their four buttons, the icons on the map, and a POI made the destination from
// its details: the destination text, and a route from the map's centre (no GPS, no origin).
TEST(PoiViewWalk, ACategoryListedShownAndMadeTheDestination) {
  for (const testhost::HostOptions screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    PoiTown t;
    const poiwrite::PoiRecord cafe = TownPoi(150, 60, "Cafe Kukka", "(03) 555-1234");
    t.WritePois("581208", {ExampleRecord(), cafe});
    const std::string name = citytest::ScreenName(screen);
    Host::RunProgram(
        theApp, {t.town.Map()},
        [&](Host& h) {
          ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
          ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Select One or More POI"));
          std::vector<std::string> rows;
          for (const Host::ListRow& row : h.List(IDC_CHECK_LIST).rows) rows.push_back(row.text.ToUtf8());
          EXPECT_EQ(rows, (std::vector<std::string>{"Cash", "Food", "Fuel", "(All Categories)"}));
          h.Tap(h.List(IDC_CHECK_LIST).rows[1].rect.CenterPoint());
          citytest::Shoot(h, "poi-select-" + name);
          h.Tap(h.ControlCentre(IDOK));

          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Food"));
          const std::vector<CString> lines = citytest::Rows(h);
          ASSERT_EQ(lines.size(), 2u);
          EXPECT_EQ(lines[0], CString(u"2.01km A/B C, E F"));
          EXPECT_EQ(lines[1], CString(u"0.64km Kahvila/Cafe Kukka Kirkkokatu 3, Lehtola FI"));
          citytest::Shoot(h, "poi-list-" + name);
          citytest::TapRow(h, 0);
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), "A\nB\nC, E F\n555-1234\nX");
          for (int id : {IDOK, IDC_MESSAGE_EXTRA1, IDC_MESSAGE_EXTRA2, IDCANCEL})
            EXPECT_TRUE(h.ControlVisible(id)) << id;
          citytest::Shoot(h, "poi-details-" + name);
          h.Tap(h.ControlCentre(IDCANCEL));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);

          // On the map: the café's icon with its top-left corner 8 pixels up and left.
          ui::DrawRecorder recorder;
          h.Do([] { View()->Redraw(); });
          const POINT at = ScreenOf(h, MapPointOf(cafe));
          const POINT client = h.Query<POINT>([] {
            CPoint c(0, 0);
            View()->ClientToScreen(&c);
            return POINT{c.x, c.y};
          });
          const std::vector<ui::DrawCall> icons = recorder.Icons(kFoodIcon);
          ASSERT_EQ(icons.size(), 1u);  // the example lies far outside the view
          EXPECT_EQ(icons[0].points[0].x, at.x - client.x - kIconHalf);
          EXPECT_EQ(icons[0].points[0].y, at.y - client.y - kIconHalf);
          citytest::Shoot(h, "poi-map-" + name);

          // The hold on the café shows its details; Go makes it the destination.
          h.Hold(at.x, at.y, kHoldMs);
          ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
          EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)),
                    "Kahvila\nCafe Kukka\nKirkkokatu 3, Lehtola FI\n(03) 555-1234\nOpen 8-16");
          h.Tap(h.ControlCentre(IDOK));
          while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDOK));
          const BinPoint p = MapPointOf(cafe);
          const std::string pointText = std::to_string(p.y) + ", " + std::to_string(p.x);
          EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationText; }).ToUtf8(),
                    "Cafe Kukka!Kirkkokatu 3, Lehtola FI!!" + pointText);
          EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
        },
        screen);
  }
}

// The check list offers only categories with a file that can hold a POI: shorter files are
// deleted, and without any file the user is told to download first. A list that cannot be
// read is offered for download first.
TEST(PoiViewWalk, FilesTooShortAreDeletedAndNoneGivesTheMessage) {
  PoiTown t;
  const std::string tiny(24, 'x');
  WriteFile(t.PoiFile("602101"), tiny);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), kNoPoiFound);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_FALSE(fs::exists(t.PoiFile("602101")));
    WriteFile(t.PoiFile("602101"), tiny + "*");
    ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
    EXPECT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_TRUE(fs::exists(t.PoiFile("602101")));
  });
  // What is no file in a POI file's place is no POI file, and is left where it is.
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    PoiTown other;
    ASSERT_TRUE(standin::Put(other.PoiFile("602101"), standIn.kind));
    Host::RunProgram(theApp, {other.town.Map()}, [&](Host& h) {
      ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), kNoPoiFound);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
    });
    std::error_code ec;
    EXPECT_TRUE(fs::exists(fs::symlink_status(other.PoiFile("602101"), ec)));
  }
}

// A kept category list that is no file (a pipe, a folder, a device, a dangling link) is named:
// it is neither counted as missing (no offer to download it again) nor written over.
TEST(PoiViewWalk, AKeptCategoryListThatCannotBeReadIsNamed) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    PoiTown t;
    ASSERT_TRUE(standin::Put(t.Documents() / "mPOI_Cat.lst", standIn.kind));
    Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
      ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(Shown(h.ControlText(IDC_MESSAGE_TEXT)), "Error to open:\n\n\\My Documents\\mPOI_Cat.lst");
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
    });
    std::error_code ec;
    EXPECT_TRUE(fs::exists(fs::symlink_status(t.Documents() / "mPOI_Cat.lst", ec)));
  }
}

// A hold on one POI shows its details, on two (or forty) their list "POIs Found" and then the
// chosen one's details, on none it pans. Stop adds a multi-stop. The call dials "1" and the digits; a 6-character
// number is not dialled. Clear > "POIs Found" takes the icons away.
TEST(PoiViewWalk, HoldsOnNoneOneAndTwoPoisAndTheCall) {
  PoiTown t;
  const poiwrite::PoiRecord alone = TownPoi(-150, -120, "Automaatti", "555-1234");
  const poiwrite::PoiRecord first = TownPoi(150, 60, "Pankki", "555-12");
  const poiwrite::PoiRecord second = TownPoi(151, 60, "Otto", "03 555 9876");
  t.WritePois("602101", {alone, first, second});
  // Forty cafés in one house, in another category.
  const poiwrite::PoiRecord crowded = TownPoi(-150, 150, "Kortteli", "555-1234");
  t.WritePois("581208", std::vector<poiwrite::PoiRecord>(40, crowded));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    ShowTownClose(h);
    ShowCategories(h, {0});
    // One category ticked: its list comes up at once.
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    h.Tap(h.ControlCentre(IDCANCEL));
    ASSERT_EQ(h.ModalDepth(), 0u);
    // Two ticked: both are shown, and no list comes up.
    ShowCategories(h, {1});
    EXPECT_EQ(h.ModalDepth(), 0u);
    const POINT forty = ScreenOf(h, MapPointOf(crowded));
    h.Hold(forty.x, forty.y, kHoldMs);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.List(IDC_PICK_LIST).rows.size(), 40u);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
    platform::TakeDeviceCalls();

    const POINT one = ScreenOf(h, MapPointOf(alone));
    h.Hold(one.x, one.y, kHoldMs);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_NE(Shown(h.ControlText(IDC_MESSAGE_TEXT)).find("Automaatti"), std::string::npos);
    h.Tap(h.ControlCentre(IDC_MESSAGE_EXTRA2));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(PhoneCalls(), std::vector<std::string>{"PhoneCall 15551234"});

    const POINT two = ScreenOf(h, MapPointOf(first));
    h.Hold(two.x, two.y, kHoldMs);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"POIs Found"));
    const std::vector<CString> rows = citytest::Rows(h);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], CString(u"0.64km Kahvila/Pankki Kirkkokatu 3, Lehtola FI"));
    citytest::TapRow(h, 0);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_NE(Shown(h.ControlText(IDC_MESSAGE_TEXT)).find("555-12"), std::string::npos);
    h.Tap(h.ControlCentre(IDC_MESSAGE_EXTRA2));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_TRUE(PhoneCalls().empty());

    // Stop makes it a multi-stop named by its texts. (The route start made at the map's
    // centre before the first details may have moved the map.)
    const POINT again = ScreenOf(h, MapPointOf(alone));
    h.Hold(again.x, again.y, kHoldMs);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDC_MESSAGE_EXTRA1));
    while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDOK));
    const BinPoint p = MapPointOf(alone);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.stopCount; }), 1);
    EXPECT_EQ(h.Query<CString>([] {
                 const RouteState& r = View()->routeState;
                 return r.stopTexts[r.stopOrder[0]];
               }).ToUtf8(),
              "Automaatti!Kirkkokatu 3, Lehtola FI!!" + std::to_string(p.y) + ", " + std::to_string(p.x));

    // Nowhere near a POI the hold starts the pan.
    const POINT empty{ScreenOf(h, MapPointOf(alone)).x, ScreenOf(h, MapPointOf(first)).y};
    h.StylusDown(empty.x, empty.y);
    h.Advance(kHoldMs);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->panDrag; }), 1);
    h.StylusUp(empty.x, empty.y);

    ASSERT_TRUE(fullmenu::Enabled(h, u"Clear", ID_CLEAR_POIS_FOUND));
    ASSERT_TRUE(fullmenu::Choose(h, u"Clear", ID_CLEAR_POIS_FOUND));
    ui::DrawRecorder recorder;
    h.Do([] { View()->Redraw(); });
    EXPECT_TRUE(recorder.Icons(kCashIcon).empty());
    EXPECT_FALSE(fullmenu::Enabled(h, u"Clear", ID_CLEAR_POIS_FOUND));
  });
}

}  // namespace
