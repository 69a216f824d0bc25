// A found place made a route end on the running program with the sample town: the place
// modes, the "Set as:" rows and its save key, the roads a caller already picked, and the
// point text a place keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"
#include "town_picks.h"

using kaviotest::SampleTown;
using testhost::Host;

namespace {

// Both pairs go through townmap::at to become map points. They lie well apart, so the place under
// test and an end set beforehand can be joined by a route.
constexpr double kPlace[2] = {-700, -300};
constexpr double kOtherEnd[2] = {500, 600};
// Fields are split by '!': street, city, house number and two empty ones. The whole text is
// expected back as the route end's text, while the destination's name puts the number before the
// street, as in the next constant.
constexpr const char16_t* kFound = u"PIHATIE!LEHTOLA!12!!";
constexpr const char16_t* kHouseStreetLine = u"12 PIHATIE";
// Rows from kDestinationRow on count from 0, because the same value serves as the list index to
// tap and as the expected lastSetAsChoice. The two negative values stand for no list shown and a
// list left with Cancel.
enum Row { kNoList = -2, kCancelList = -1, kDestinationRow, kOriginRow, kStopRow };
enum Preset { kNothing, kOrigin, kDestination, kTenStops };

// The tests call this inside h.Do or h.Query, so the view is touched by the program's own turn and
// not by the test beside it.
CMapView* View() { return GetMainFrame()->MapView(); }

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// Brings the route state to its starting point before the place is set. A failed ASSERT here
// leaves this function but not the test that called it.
void ApplyPreset(Preset preset) {
  CMapView* v = View();
  if (preset == kOrigin) v->routeState.origin = kaviotest::RoadsAt(v, kOtherEnd[0], kOtherEnd[1]);
  if (preset == kDestination) {
    ASSERT_EQ(v->SetDestinationAtPoint(townmap::at(kOtherEnd[0], kOtherEnd[1])), 1);
  }
  // The preset is part of the loop condition, so the loop body is skipped for the other presets.
  // Stops are spread along one line, x = -600, -500 and so on, to keep them at different points.
  for (int i = 0; preset == kTenStops && i < kMaxStops; ++i) {
    const RouteEnd stop = kaviotest::RoadsAt(v, -600 + 100 * i, 600);
    ASSERT_EQ(v->AddStopFromPick(stop.candidates, stop.count, stop.point, u"STOP!LEHTOLA!!"), 1) << i;
  }
}

// The row's rectangle is read at the moment of the tap, so the list must already be open. A
// negative row turns into a huge unsigned number and fails the bounds check instead of indexing
// before the first row.
void TapRow(Host& h, int row) {
  const Host::ListState list = h.List(IDC_PICK_LIST);
  ASSERT_LT(static_cast<size_t>(row), list.rows.size());
  h.Tap(list.rows[static_cast<size_t>(row)].rect.CenterPoint());
}

// A copy of the values, not pointers into the view, so that a reading taken before the action can
// still be compared after it.
struct Outcome {
  int routeCount, stopCount, lastChoice, destinationCount, originCount;
  CString destinationText, destinationName, originText, newestStopText;
};

Outcome Read() {
  const CMapView* v = View();
  const RouteState& s = v->routeState;
  // The newest stop is found through stopOrder: its last used entry gives the index into
  // stopTexts. With one stop that is stopTexts[stopOrder[0]]; with none the text stays empty,
  // which avoids index -1.
  return {s.routeCount,        s.stopCount,    v->address.lastSetAsChoice,
          s.destination.count, s.origin.count, v->address.destinationText,
          v->destinationName,  s.originText,   s.stopCount > 0 ? s.stopTexts[s.stopOrder[s.stopCount - 1]] : CString()};
}

}  // namespace

// Modes 0 and 3 set the destination without a list, while 2 and 8 open one. In the table, result 1
// means that an end was set and 0 that the choice was cancelled or refused.
TEST(SetPlaceAs, ModesAndRows) {
  const struct {
    const char* name;
    UINT mode;
    Preset preset;
    int row;
    int result;
    bool destination, origin, routed;
    int stops;
  } cases[] = {
      // The destination at once, routed from the origin there is, with its texts.
      {"destination at once", 0, kOrigin, kNoList, 1, true, false, true, 0},
      {"destination and home", 3, kOrigin, kNoList, 1, true, false, true, 0},
      {"destination row", 8, kNothing, kDestinationRow, 1, true, false, false, 0},
      // An origin with a destination held makes a new route.
      {"origin row", 8, kDestination, kOriginRow, 1, false, true, true, 0},
      {"origin without destination", 2, kNothing, kOriginRow, 1, false, true, false, 0},
      // The stop keeps the found place's text and is counted once.
      {"stop row", 8, kNothing, kStopRow, 1, false, false, false, 1},
      // A tenth stop held: the limit's question, nothing added.
      {"eleventh stop", 8, kTenStops, kStopRow, 0, false, false, false, kMaxStops},
      {"cancelled", 8, kOrigin, kCancelList, 0, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new town and program run for each case keep stops, ends and the last choice from leaking
    // into the next one.
    SampleTown town;
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      h.Do([&] { ApplyPreset(c.preset); });
      // Taken after the preset, so fields that the choice must leave alone are compared with what
      // the preset put there.
      const Outcome before = h.Query<Outcome>(Read);
      // -1 is neither of the expected results. h.Do returns while the list is still open, and
      // SetPlaceAs delivers its value when the dialogs have closed, so result is checked after the
      // modal depth is back to 0.
      int result = -1;
      h.Do([&] {
        View()->foundPlaceText = kFound;
        // A known starting value: if no row is confirmed, the later check expects it to be still
        // there.
        View()->address.lastSetAsChoice = kDestinationRow;
        result = View()->SetPlaceAs(c.mode, townmap::at(kPlace[0], kPlace[1]));
      });
      if (c.row == kNoList) {
        EXPECT_EQ(h.ModalDepth(), 0u);
      } else {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        EXPECT_EQ(h.Title(), CString(u"Set as:"));
        EXPECT_TRUE(h.ControlVisible(IDC_PICK_EXTRA));
        if (c.row == kCancelList) {
          h.Tap(h.ControlCentre(IDCANCEL));
        } else {
          TapRow(h, c.row);
          h.Tap(h.ControlCentre(IDOK));
        }
      }
      // The limit is reported after OK in the list, so this message follows the list's closing.
      // Find returning 0 means that the text begins with the sentence; what comes after it is left
      // open.
      if (c.preset == kTenStops) {
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).Find(u"Maximum multi-stop is 10."), 0);
        h.Tap(h.ControlCentre(IDCANCEL));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, c.result);
      const Outcome after = h.Query<Outcome>(Read);
      // The confirmed row is remembered even when it leads nowhere: the eleventh stop gives result
      // 0 but still leaves kStopRow here.
      EXPECT_EQ(after.lastChoice, c.row >= 0 ? c.row : kDestinationRow);
      EXPECT_EQ(after.stopCount, c.stops);
      EXPECT_EQ(after.routeCount > 0, c.routed);
      if (c.destination) {
        EXPECT_GT(after.destinationCount, 0);
        EXPECT_EQ(after.destinationText, CString(kFound));
        EXPECT_EQ(after.destinationName, CString(kHouseStreetLine));
      } else {
        EXPECT_EQ(after.destinationText, before.destinationText);
        EXPECT_EQ(after.destinationName, before.destinationName);
      }
      if (c.origin) {
        EXPECT_GT(after.originCount, 0);
        EXPECT_EQ(after.originText, CString(kFound));
      } else {
        EXPECT_EQ(after.originCount, before.originCount);
      }
      // With ten stops held the newest text is the preset's own, so the found text is looked for
      // just in the single-stop case.
      if (c.stops == 1) {
        EXPECT_EQ(after.newestStopText, CString(kFound));
      }
    });
  }
}

// The save key: the save menu for the place first, then the highlighted row as OK would
// carry it out (Destination when nothing was moved).
TEST(SetPlaceAs, SaveKeyRunsTheSaveMenuThenTheHighlightedRow) {
  // One case leaves the highlight where the list opens and the other moves it to the stop row, and
  // the two screens also cover upright and wide layouts.
  const struct {
    testhost::HostOptions screen;
    int highlighted;
    const char* shot;
  } cases[] = {{{240, 320}, kDestinationRow, "set-as-240x320"}, {{320, 240}, kStopRow, "set-as-320x240"}};
  for (const auto& c : cases) {
    SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          int result = -1;
          h.Do([&] {
            View()->foundPlaceText = kFound;
            result = View()->SetPlaceAs(8, townmap::at(kPlace[0], kPlace[1]));
          });
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          // A tap on a row highlights it without closing the list. Destination is deliberately not
          // tapped, since that case checks the row highlighted by default.
          if (c.highlighted != kDestinationRow) TapRow(h, c.highlighted);
          Shoot(h, c.shot);
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST), CString(u"Save as Favorite"));
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 1), CString(u"Save as Home"));
          EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 2), CString(u"Save to Contact"));
          Shoot(h, std::string("save-menu-") + (c.screen.width == 240 ? "240x320" : "320x240"));
          // Choosing "Save as Home" closes the menu and the list together. OK is never tapped
          // here, so the result 1 below comes from the save key carrying out the row.
          h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(result, 1);
          const Outcome after = h.Query<Outcome>(Read);
          EXPECT_EQ(after.lastChoice, c.highlighted);
          // For the stop row this expects no destination and one stop; for the destination row, a
          // destination and no stop.
          EXPECT_EQ(after.destinationCount > 0, c.highlighted == kDestinationRow);
          EXPECT_EQ(after.stopCount, c.highlighted == kStopRow ? 1 : 0);
        },
        c.screen);
  }
}

// Roads the caller picked become the route end without a search at the point; with none
// picked the choice ends without a message.
TEST(SetPlaceAs, PickedRoads) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const BinPoint place = townmap::at(kPlace[0], kPlace[1]);
    // The round without picked roads must come first. Both share one program, and an origin set by
    // the picked round would still be there when the other expects a count of 0.
    for (bool picked : {false, true}) {
      int result = -1;
      h.Do([&] {
        View()->foundPlaceText = kFound;
        if (picked) {
          // A failure leaves just the lambda, before the list is opened, and result keeps its -1.
          ASSERT_TRUE(View()->FindNearestRoads(place, 13));
        }
        result = View()->SetPickedPlaceAs(8, place);
      });
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      TapRow(h, kOriginRow);
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(result, picked ? 1 : 0);
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.origin.count; }) > 0, picked);
    }
    EXPECT_EQ(h.Query<CString>([] { return View()->routeState.originText; }), CString(kFound));
  });
}

// The place chooser's menu from its commands; cancelled, it leaves nothing open.
TEST(SetPlaceAs, PlaceChooserMenu) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    // The three commands must lead to the same menu. It is closed before the next command is sent,
    // so one left open would show up as a modal depth above 0.
    for (UINT id : {ID_CHOOSE_PLACE, ID_CHOOSE_PLACE_SET_AS, ID_CHOOSE_PLACE_SET_AS_BAR}) {
      h.Do([id] { GetMainFrame()->SendMessage(WM_COMMAND, id); });
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU) << id;
      EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST), CString(u"Favorites"));
      EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 1), CString(u"Recent Destinations"));
      EXPECT_EQ(h.ControlText(IDC_MENU_ITEM_FIRST + 2), CString(u"Outlook Contacts"));
      h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_EQ(h.ModalDepth(), 0u);
    }
  });
}

// The text gives y first and then x, the reverse of the expected point: "8187240, 1901402" has x
// 1901402. Spaces around either number are accepted. The second row sits exactly on the limits, y
// = -67108864 (-2^26) and x = 134217728 (2^27), and one step further out is refused.
TEST(SetPlaceAs, PointTexts) {
  const struct {
    const char16_t* text;
    bool parsed;
    BinPoint point;
  } cases[] = {
      {u"8187240, 1901402", true, {1901402, 8187240}},
      {u" -67108864 ,134217728 ", true, {134217728, -67108864}},
      // Outside the world, however large the digits grow.
      {u"67108865, 0", false, {}},
      {u"0, -134217729", false, {}},
      {u"99999999999999999999999, 5", false, {}},
      {u"-99999999999999999999999, 5", false, {}},
      // Not two numbers.
      {u"8187240 1901402", false, {}},
      {u", 5", false, {}},
      {u"5,", false, {}},
      {u"5x, 6", false, {}},
      {u"5, 6, 7", false, {}},
      {u"", false, {}},
  };
  for (const auto& c : cases) {
    // The -1 pair shows whether a refused text leaves the caller's point untouched, including
    // texts whose first number is good, such as "5, 6, 7".
    BinPoint point{-1, -1};
    EXPECT_EQ(CMapView::ParsePointText(c.text, point) != FALSE, c.parsed) << CString(c.text).ToUtf8();
    const BinPoint expected = c.parsed ? c.point : BinPoint{-1, -1};
    EXPECT_EQ(point.x, expected.x) << CString(c.text).ToUtf8();
    EXPECT_EQ(point.y, expected.y) << CString(c.text).ToUtf8();
  }
}
