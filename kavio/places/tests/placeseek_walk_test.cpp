// Placeseek on the real program: the keyword typed, a category chosen, the request to the
// loopback server, the reply stored as the category's POI file and listed; a failed request
// keeps the old file and what the map shows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "full_menu.h"
#include "loopback_server.h"
#include "online_replies.h"
#include "online_town.h"
#include "online_wait.h"
#include "platform/http.h"
#include "poi_writer.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "ui/afxshell.h"

using testhost::Host;

namespace {

namespace fs = std::filesystem;

constexpr char kPageElsewhere[] = "/TervoFinder/GetPOIs.aspx";
constexpr char kPageInArea[] = "/gnis/get_places.asp";
using onlinetown::kEncipheredSecret;
// A point inside the service area, in map units.
constexpr int32_t kInAreaX = -70000000, kInAreaY = 30000000;

CMapView* View() { return GetMainFrame()->MapView(); }

const std::vector<poiwrite::CategoryRow> kCategories = {
    {"602101", "Cash"}, {"581208", "Food"}, {"", "(All Categories)"}};

// The service names a place twice when it has one name, and gives the distance in miles.
const std::vector<poiwrite::PoiRecord> kFound = {
    {61.001, 25.502, "Kahvila", "Cafe Kukka", "Kirkkokatu 3", "", "Lehtola", "FI", "555-1234", "", ""},
    {61.002, 25.498, "Baari", "Bar Kulma", "Torikatu 1", "", "Lehtola", "FI", "555-9876", "", ""},
    {61.003, 25.5, "Kahvila Kuusi", "Kahvila Kuusi", "Pajupolku 3", "", "Lehtola", "FI", "", "", "0.29"},
};

struct PlaceseekTown : onlinetown::LoggedInTown {
  PlaceseekTown() : LoggedInTown("anna lee&co") {
    WriteFile(Documents() / "mPOI_Cat.lst", poiwrite::CategoryListFile(kCategories));
  }
  fs::path PoiFile(const std::string& code) const { return Documents() / (code + ".POI"); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const loopback::Request& r : server.Requests()) lines.push_back(r.line);
    return lines;
  }
};

// Placeseek from the full menu: the keyword typed on the keys, then the category's row.
void Placeseek(Host& h, std::u16string_view keyword, int row) {
  ASSERT_TRUE(fullmenu::Choose(h, u"Tervo Navigator", ID_PLACESEEK));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  EXPECT_EQ(h.Query<CString>([] { return View()->address.textEntry.title; }), CString(u"Keyword of POI Name"));
  keypad::TypeOnKeys(h, keyword);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  EXPECT_EQ(h.Title(), CString(u"Categories"));
  citytest::TapRow(h, row);
  h.Tap(h.ControlCentre(IDOK));
  onlinewait::AwaitRequest(h);
}

// Placeseek from the touch menu: the menu button, its pages, the service's button.
void PlaceseekFromTouchMenu(Host& h) { onlinetown::FromTouchMenu(h, u"Placeseek", IDC_MENU_ITEM_FIRST + 1); }

// The request's line with the centre's degrees as the view gives them before the request
// (the list shown after it may move the map).
std::string RequestLine(Host& h, const std::string& page, const std::string& rest) {
  CString latitude, longitude;
  h.Do([&] { View()->FormatViewCentreDegrees(latitude, longitude); });
  return "GET " + page + "?N=" + latitude.ToUtf8() + "&W=" + longitude.ToUtf8() + "&R=12&C=30" + rest +
         "&U=anna%20lee%26co&PW=" + kEncipheredSecret + " HTTP/1.0";
}

// A keyword with a space, the user name with a space and "&": percent-encoded. The reply is
// stored as the category's POI file and its POIs listed under the category's name, each
// name once and the distance in the map's kilometres.
TEST(PlaceseekWalk, TheReplyIsStoredAndListed) {
  for (const testhost::HostOptions screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    PlaceseekTown t;
    const std::string reply = replies::PoiReply(kFound);
    t.server.On(kPageElsewhere, loopback::Ok(reply));
    Host::RunProgram(
        theApp, {t.town.Map()},
        [&](Host& h) {
          const std::string expected = RequestLine(h, kPageElsewhere, "&P=581208&K=KAHVI%20BAR");
          Placeseek(h, u"KAHVI BAR", 1);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Food"));
          EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"Kahvila/Cafe Kukka Kirkkokatu 3, Lehtola FI",
                                                             u"Baari/Bar Kulma Torikatu 1, Lehtola FI",
                                                             u"0.47km Kahvila Kuusi Pajupolku 3, Lehtola FI"}));
          citytest::Shoot(h, "placeseek-list-" + citytest::ScreenName(screen));
          h.Tap(h.ControlCentre(IDCANCEL));
          const std::vector<std::string> lines = t.Lines();
          ASSERT_EQ(lines.size(), 1u);
          // The "&PW=" value is compared, never printed.
          EXPECT_TRUE(lines[0] == expected) << "the request line differs";
          EXPECT_EQ(h.Query<int>([] { return View()->places.pois.shown; }), 1);
        },
        screen);
    EXPECT_EQ(ReadFile(t.PoiFile("581208")), replies::StoredText(reply));
  }
}

// In the service area the older page answers; the all-categories row sends no code and
// needs a keyword (without one its row is the refresh row). The touch menu reaches it too.
TEST(PlaceseekWalk, AllCategoriesInTheServiceArea) {
  PlaceseekTown t;
  const std::string reply = replies::PoiReply(kFound);
  t.server.On(kPageInArea, loopback::Ok(reply));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    h.Do([] {
      View()->SetCenter(kInAreaX, kInAreaY);
      View()->Redraw();
    });
    PlaceseekFromTouchMenu(h);
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(citytest::Rows(h), (std::vector<CString>{u"Cash", u"Food", u"Refresh This List..."}));
    h.Tap(h.ControlCentre(IDCANCEL));
    const std::string expected = RequestLine(h, kPageInArea, "&P=&K=BAR");
    Placeseek(h, u"BAR", 2);
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"(All Categories)"));
    h.Tap(h.ControlCentre(IDCANCEL));
    const std::vector<std::string> lines = t.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0] == expected) << "the request line differs";
  });
  EXPECT_EQ(ReadFile(t.PoiFile("AllCategories")), replies::StoredText(reply));
}

// A failed request: its message, the old file byte for byte, the POIs shown before still shown.
TEST(PlaceseekWalk, AFailedRequestKeepsTheOldFileAndTheShownPois) {
  PlaceseekTown t;
  const std::string old = poiwrite::PoiFileBytes({kFound[0]});
  WriteFile(t.PoiFile("581208"), old);
  t.server.On(kPageElsewhere, loopback::Ok(replies::ErrorReply("Service busy")));
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    ASSERT_TRUE(fullmenu::Choose(h, u"View", ID_VIEW_POIS_FOUND));
    ASSERT_EQ(h.TopDialogId(), IDD_CHECK_LIST);
    h.Tap(h.List(IDC_CHECK_LIST).rows[1].rect.CenterPoint());
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    h.Tap(h.ControlCentre(IDCANCEL));
    Placeseek(h, u"BAR", 1);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Service busy"));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->places.pois.shown; }), 1);
    EXPECT_EQ(h.Query<size_t>([] { return View()->places.pois.sets[1].pois.names.size(); }), 1u);
  });
  EXPECT_EQ(ReadFile(t.PoiFile("581208")), old);
}

constexpr char kCategoriesElsewhere[] = "/TervoFinder/GetCategories.aspx";
constexpr char16_t kNoData[] =
    u"No data received from server.\r\n1. Check your user-ID(Email) / password.\r\n2. Or you may need to change "
    u"request parameters.";

// A message as its box shows it: each CR LF one line break.
std::string WithoutCarriageReturns(const CString& text) {
  std::string shown = text.ToUtf8();
  std::erase(shown, '\r');
  return shown;
}

// The category list's refresh row: no keyword, the last row, yes to the question.
void RefreshCategories(Host& h) {
  ASSERT_TRUE(fullmenu::Choose(h, u"Tervo Navigator", ID_PLACESEEK));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  citytest::TapRow(h, 2);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Do you want to refresh POI category list?"));
  h.Tap(h.ControlCentre(IDOK));
}

// A refreshed category list that its reader refuses (larger than its bound, without a row,
// empty) leaves the kept list byte for byte and says that no data came.
TEST(PlaceseekWalk, ARefreshedCategoryListItsReaderRefusesKeepsTheOldList) {
  std::vector<replies::ListRow> many;
  for (int i = 0; i < 6000; ++i) many.push_back({std::to_string(100000 + i), "Category " + std::to_string(i)});
  const std::string cases[] = {replies::CategoryListReply(many), "nothing but words, line after line\r\n", ""};
  ASSERT_GT(cases[0].size(), 100u << 10);
  PlaceseekTown t;
  const std::string kept = ReadFile(t.Documents() / "mPOI_Cat.lst");
  size_t current = 0;
  t.server.On(kCategoriesElsewhere, [&](const loopback::Request&) { return loopback::Ok(cases[current]); });
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    for (current = 0; current < std::size(cases); ++current) {
      SCOPED_TRACE(current);
      RefreshCategories(h);
      onlinewait::AwaitRequest(h);
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      EXPECT_EQ(WithoutCarriageReturns(h.ControlText(IDC_MESSAGE_TEXT)), WithoutCarriageReturns(kNoData));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_TRUE(ReadFile(t.Documents() / "mPOI_Cat.lst") == kept) << "the kept list changed";
    }
  });
}

// Against a server that accepts and never answers, the request shows that it waits and the
// user ends it, at once or after ten seconds: no message, nothing stored, the old file kept.
TEST(PlaceseekWalk, ASilentServerIsWaitedForVisiblyAndCancelled) {
  const struct {
    const char* what;
    bool refreshList;
    bool esc;  // else the Cancel key
    int afterMs;
  } cases[] = {
      {"the category list, Cancel at once", true, false, 0},
      {"the points, Esc at once", false, true, 0},
      {"the points, Cancel after ten seconds", false, false, 10000},
  };
  PlaceseekTown t;
  const std::string keptList = ReadFile(t.Documents() / "mPOI_Cat.lst");
  const std::string old = poiwrite::PoiFileBytes({kFound[0]});
  WriteFile(t.PoiFile("581208"), old);
  loopback::Reply silent;
  silent.silent = true;
  t.server.On(kPageElsewhere, silent);
  t.server.On(kCategoriesElsewhere, silent);
  Host::RunProgram(theApp, {t.town.Map()}, [&](Host& h) {
    h.Do([] { platform::SetHttpTimeouts({2000, 30000}); });
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.refreshList) {
        RefreshCategories(h);
      } else {
        ASSERT_TRUE(fullmenu::Choose(h, u"Tervo Navigator", ID_PLACESEEK));
        keypad::TypeOnKeys(h, u"BAR");
        h.Tap(h.ControlCentre(IDOK));
        citytest::TapRow(h, 1);
        h.Tap(h.ControlCentre(IDOK));
      }
      ASSERT_EQ(h.TopDialogId(), IDD_ONLINE_WAIT);
      EXPECT_EQ(h.ControlText(IDC_ONLINE_WAIT_TEXT), CString(u"Requesting..."));
      EXPECT_TRUE(h.Query<bool>([] { return ui::WaitCursorShown(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
      ASSERT_EQ(h.TopDialogId(), IDD_ONLINE_WAIT);
      if (c.esc)
        h.Key(VK_ESCAPE);
      else
        h.Tap(h.ControlCentre(IDCANCEL));
      // Well within the 30 s stall time-out.
      onlinewait::AwaitRequest(h, 300);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_FALSE(h.Query<bool>([] { return ui::WaitCursorShown(); }));
      EXPECT_TRUE(ReadFile(t.Documents() / "mPOI_Cat.lst") == keptList) << "the kept list changed";
      EXPECT_EQ(ReadFile(t.PoiFile("581208")), old);
    }
  });
}

}  // namespace
