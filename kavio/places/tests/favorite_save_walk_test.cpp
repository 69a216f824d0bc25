// A person keeping places as favorites on the sample town: Tools > Save a Place with each of
// its items, the save menu's "Save as Favorite" and its name questions, "Set as:"'s save key,
// Clear > Favorites and Tools > Export Favorites. What is checked is what the person sees
// and the bytes left in "\My Documents\". Expected points come from the town's layout or
// the typed degrees, never from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "file_size_limit.h"
#include "frame/kavio_app.h"
#include "frame/kavio_doc.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "full_menu.h"
#include "places_files.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;
using walktest::ChooseRow;

namespace {

constexpr int kFirstItem = IDC_MENU_ITEM_FIRST;
// Save a Place's items and the save menu's first item.
enum SavePlaceItem { kMapCentre, kDestination, kOrigin, kTypedPoint };
constexpr int kSaveAsFavoriteItem = IDC_MENU_ITEM_FIRST;

// The degree keypad: digits on keys 0-8 and 10, the point on 11, South or West on 15.
constexpr int kZeroKey = 10;
constexpr int kPointKey = 11;
constexpr int kSouthWestKey = 15;

constexpr COLORREF kMarkerFill = RGB(0xf0, 0x8a, 0x24);
constexpr const char* kHeader = "$$$BRISEL KAVIO WAYPOINT BOOK$$$";
// 12.5 and -45.25 degrees in map units, truncated toward zero.
constexpr const char* kTypedPointText = "!9320675!-33740845";

const char* const kHouseStreet = "Lepp\xC3\xA4katu";
constexpr int32_t kHouseNumber = 1201;

CMapView* View() { return GetMainFrame()->MapView(); }

std::filesystem::path Documents(const kaviotest::SampleTown& town) { return town.root.Path() / "My Documents"; }
std::filesystem::path BookPath(const kaviotest::SampleTown& town) { return Documents(town) / "Kavio.wpb"; }

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// Taps `command` in the full menu's sub-menu `menu`.
void ChooseCommand(Host& h, const CString& menu, UINT command) {
  ASSERT_TRUE(fullmenu::Choose(h, menu, command)) << command;
}

using fullmenu::SubMenuRows;

// The map centred on a point at a close scale.
void ShowPoint(Host& h, BinPoint point) {
  constexpr int kCloseScale = 8;
  h.Do([=] {
    CMapView* v = View();
    v->SetCenter(point.x, point.y);
    v->SetScale(kCloseScale);
    v->wantedScale = kCloseScale;
    v->SetExtents(v->proj.client.left, v->proj.client.top, v->proj.client.right, v->proj.client.bottom);
    v->Redraw();
  });
}

CPoint ScreenOfPoint(Host& h, BinPoint point) {
  return h.Query<CPoint>([=] {
    POINT s;
    View()->MapToScreen(point.x, point.y, s);
    CPoint p(s);
    View()->ClientToScreen(&p);
    return p;
  });
}

// The marker's fill, inside its dot and away from the centre's cross.
bool MarkerShownAt(Host& h, BinPoint point) {
  const CPoint p = ScreenOfPoint(h, point);
  const COLORREF shown = h.Pixel(p.x + 2, p.y + 3);
  // The icon's colours pass through the screen's format: a unit or two off.
  constexpr int kColourSlack = 3;
  return std::abs(GetRValue(shown) - GetRValue(kMarkerFill)) <= kColourSlack &&
         std::abs(GetGValue(shown) - GetGValue(kMarkerFill)) <= kColourSlack &&
         std::abs(GetBValue(shown) - GetBValue(kMarkerFill)) <= kColourSlack;
}

void OpenSaveAPlace(Host& h) {
  ChooseCommand(h, u"Tools", ID_SAVE_A_PLACE);
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
}

void TypeDegrees(Host& h, const char* digits, bool southOrWest) {
  for (const char* c = digits; *c; ++c) {
    const int key = *c == '.' ? kPointKey : *c == '0' ? kZeroKey : *c - '1';
    keypad::TapKey(h, key);
  }
  if (southOrWest) keypad::TapKey(h, kSouthWestKey);
}

// Save a Place > Latitude/Longitude with both answers typed, up to the save menu.
void SaveTypedPlace(Host& h, const char* latitude, bool south, const char* longitude, bool west) {
  OpenSaveAPlace(h);
  h.Tap(h.ControlCentre(kFirstItem + kTypedPoint));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  TypeDegrees(h, latitude, south);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  TypeDegrees(h, longitude, west);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
}

// The save menu's "Save as Favorite" and the name typed.
void SaveAsFavorite(Host& h, const char16_t* name) {
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  ASSERT_EQ(h.ControlText(kSaveAsFavoriteItem), CString(u"Save as Favorite"));
  h.Tap(h.ControlCentre(kSaveAsFavoriteItem));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  keypad::TypeOnKeys(h, name);
  h.Tap(h.ControlCentre(IDOK));
}

void SaveTyped(Host& h, const char16_t* name) {
  SaveTypedPlace(h, "12.5", false, "45.25", true);
  SaveAsFavorite(h, name);
}

void ExpectMessage(Host& h, const char* text) {
  ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
  EXPECT_EQ(Utf8(h.ControlText(IDC_MESSAGE_TEXT)), text);
  h.Tap(h.ControlCentre(IDOK));
}

// The book's entries after its header.
std::string EntriesOf(const std::string& book) {
  EXPECT_EQ(book.substr(0, 32), kHeader);
  return book.size() > 32 ? book.substr(32) : std::string();
}

BinPoint PointOfEntries(const std::string& entries) {
  const size_t first = entries.find('!'), second = entries.find('!', first + 1);
  return BinPoint{std::stoi(entries.substr(second + 1)), std::stoi(entries.substr(first + 1, second - first - 1))};
}

BinPoint House() { return walktest::HousePoint(kHouseStreet, kHouseNumber); }

std::string DegreesText(int32_t units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", std::abs(units) / 745654.0444444445);
  return text;
}

// A write that fails: no file may grow past a few bytes while `act` runs.
template <typename Act>
void WithWritesFailing(Act act) {
  const FileSizeLimit limit(8);
  ASSERT_TRUE(limit.Set());
  act();
}

}  // namespace

// Each item of Save a Place gives its point to the save menu; "Save as Favorite" stores it
// under the typed name, marks it on the map and centres on it. The map centre names the
// road under it, or only the point where no road lies.
TEST(FavoriteSaveWalk, EachSavePlaceItemStoresItsPointAndMarksIt) {
  const struct {
    const char* name;
    SavePlaceItem item;
    testhost::HostOptions screen;
  } cases[] = {
      {"map centre on a road", kMapCentre, {240, 320}},    {"map centre off the roads", kMapCentre, {320, 240}},
      {"destination", kDestination, {320, 240}},           {"origin", kOrigin, {240, 320}},
      {"latitude and longitude", kTypedPoint, {320, 240}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string screenName = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
    kaviotest::SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          const bool offRoads = i == 1;
          // Half a degree south of the town no road lies.
          constexpr int32_t kHalfDegree = 372827;
          const BinPoint shown = offRoads ? BinPoint{House().x, House().y - kHalfDegree} : House();
          ShowPoint(h, shown);
          BinPoint want = shown;
          if (c.item == kDestination || c.item == kOrigin) {
            const CPoint tap = ScreenOfPoint(h, House());
            h.DoubleTap(tap.x, tap.y);
            ChooseRow(h, c.item == kDestination ? u"Destination" : u"Origin");
            want = walktest::PointOfText(h.Query<CString>([] { return View()->foundPlaceText; }));
          }
          OpenSaveAPlace(h);
          if (i < 2) citytest::Shoot(h, "save-a-place-" + screenName);
          if (c.item == kTypedPoint) {
            h.Tap(h.ControlCentre(kFirstItem + kTypedPoint));
            TypeDegrees(h, DegreesText(House().y).c_str(), false);
            h.Tap(h.ControlCentre(IDOK));
            TypeDegrees(h, DegreesText(House().x).c_str(), false);
            h.Tap(h.ControlCentre(IDOK));
          } else {
            h.Tap(h.ControlCentre(kFirstItem + c.item));
          }
          ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
          if (i < 2) citytest::Shoot(h, "save-menu-" + screenName);
          const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
          if (c.item == kMapCentre) {
            // A road's description starts with its name; a place without a road has none.
            EXPECT_EQ(Utf8(found).rfind("!!!", 0) == 0, offRoads) << Utf8(found);
          }
          h.Tap(h.ControlCentre(kSaveAsFavoriteItem));
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          keypad::TypeOnKeys(h, u"TALO");
          citytest::Shoot(h, "favorite-name-" + screenName);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);

          const std::string entries = EntriesOf(ReadFile(BookPath(town)));
          ASSERT_EQ(entries.rfind("*TALO!", 0), 0u) << entries;
          ASSERT_EQ(std::count(entries.begin(), entries.end(), '*'), 1);
          const BinPoint saved = PointOfEntries(entries);
          if (c.item == kMapCentre && offRoads) {
            const int slack = 2 * h.Query<int>([] { return View()->proj.scale; });
            EXPECT_NEAR(saved.x, shown.x, slack);
            EXPECT_NEAR(saved.y, shown.y, slack);
          } else if (c.item == kMapCentre) {
            // The road's own point, as its description names it.
            const BinPoint road = walktest::PointOfText(found);
            EXPECT_EQ(saved.x, road.x);
            EXPECT_EQ(saved.y, road.y);
          } else {
            walktest::ExpectNear(saved, want);
          }
          EXPECT_TRUE(MarkerShownAt(h, saved));
          const BinPoint centre = h.Query<BinPoint>([] {
            BinPoint p;
            View()->GetViewCentreMapPoint(p);
            return p;
          });
          const int pixel = 2 * h.Query<int>([] { return View()->proj.scale; });
          EXPECT_NEAR(centre.x, saved.x, pixel);
          EXPECT_NEAR(centre.y, saved.y, pixel);
          if (i == 0 || i == 2) citytest::Shoot(h, "favorite-marker-" + screenName);
        },
        c.screen);
  }
}

// A route end that is not set is not offered; leaving the latitude question without its
// back key saves nothing; back from the longitude asks the latitude again as typed, back
// from the latitude returns to the menu.
TEST(FavoriteSaveWalk, SavePlaceQuestionsGoBackOrEnd) {
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    OpenSaveAPlace(h);
    EXPECT_FALSE(h.ControlEnabled(kFirstItem + kDestination));
    EXPECT_FALSE(h.ControlEnabled(kFirstItem + kOrigin));
    h.Tap(h.ControlCentre(kFirstItem + kTypedPoint));
    TypeDegrees(h, "60.5", false);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "");
    h.Tap(h.ControlCentre(IDC_KEYPAD_BACK));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "60.5");
    h.Tap(h.ControlCentre(IDC_KEYPAD_BACK));
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    EXPECT_EQ(h.ControlText(kFirstItem + kTypedPoint), CString(u"Latitude/Longitude"));

    // A latitude past the pole is refused and asked again; cancel then ends the command.
    h.Tap(h.ControlCentre(kFirstItem + kTypedPoint));
    TypeDegrees(h, "91", false);
    h.Tap(h.ControlCentre(IDOK));
    ExpectMessage(h, "Please enter the latitude in degrees, from -90 to 90.");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "91");
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  EXPECT_FALSE(std::filesystem::exists(BookPath(town)));
}

// An empty name and a name with '*' are refused with their message and asked again with
// the text as typed; the name the book finally holds is the mended one.
TEST(FavoriteSaveWalk, RefusedNamesAreAskedAgain) {
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    SaveTypedPlace(h, "12.5", false, "45.25", true);
    SaveAsFavorite(h, u"");
    ExpectMessage(h, "Please enter a name for your favorite.");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    keypad::TypeOnKeys(h, u"A*B");
    h.Tap(h.ControlCentre(IDOK));
    ExpectMessage(h, "Please enter a name without * or !.");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "A*B");
    EXPECT_FALSE(std::filesystem::exists(BookPath(town)));
    constexpr int kDeleteLetterKey = 28;
    keypad::TapKey(h, kDeleteLetterKey);
    keypad::TapKey(h, kDeleteLetterKey);
    keypad::TypeOnKeys(h, u"C");
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  EXPECT_EQ(ReadFile(BookPath(town)), std::string(kHeader) + "*AC" + kTypedPointText);
}

// The book's bytes after saves: HOME into no book, names kept in order, an existing name
// replaced in place after yes and kept after no (its name asked again), and an old book
// converted as it is saved into.
TEST(FavoriteSaveWalk, SavesLeaveTheBookInOrder) {
  using placesfiles::Book;
  const std::string header = kHeader;
  // Older writers marked only some header bytes.
  std::string partlyMarked = Book({{"B", 1, 2}}, true);
  for (std::size_t i = 0; i < header.size(); i += 3) partlyMarked[i] = header[i];
  const struct {
    const char* name;
    std::string before;  // empty: no book
    std::vector<const char16_t*> names;
    int answer;  // to the overwrite question
    std::string after;
  } cases[] = {
      {"HOME into no book", "", {u"HOME"}, 0, header + "*HOME" + kTypedPointText},
      {"C, A, B",
       "",
       {u"C", u"A", u"B"},
       0,
       header + "*A" + kTypedPointText + "*B" + kTypedPointText + "*C" + kTypedPointText},
      {"overwrite, yes",
       Book({{"A", 1, 2}, {"HOME", 3, 4}, {"Z", 5, 6}}),
       {u"HOME"},
       IDOK,
       header + "*A!1!2*HOME" + kTypedPointText + "*Z!5!6"},
      {"overwrite, no", Book({{"A", 1, 2}, {"HOME", 3, 4}}), {u"HOME"}, IDCANCEL, Book({{"A", 1, 2}, {"HOME", 3, 4}})},
      {"an old book", Book({{"B", 1, 2}}, true), {u"A"}, 0, header + "*A" + kTypedPointText + "*B!1!2"},
      {"an old book, header partly marked", partlyMarked, {u"A"}, 0, header + "*A" + kTypedPointText + "*B!1!2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    if (!c.before.empty()) WriteFile(BookPath(town), c.before);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      for (const char16_t* name : c.names) {
        SaveTyped(h, name);
        if (c.answer == 0) continue;
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(Utf8(h.ControlText(IDC_MESSAGE_TEXT)), "HOME already exists. \n\nOverwrite?");
        h.Tap(h.ControlCentre(c.answer));
        if (c.answer == IDCANCEL) {
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_EQ(Utf8(h.ControlText(IDC_KEYPAD_EDIT)), "HOME");
          h.Tap(h.ControlCentre(IDCANCEL));
        }
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      const bool marked = h.Query<bool>([] {
        auto* doc = dynamic_cast<CKavio6Doc*>(GetMainFrame()->GetActiveDocument());
        return doc->favoritesShown != 0;
      });
      EXPECT_EQ(marked, c.answer != IDCANCEL);
    });
    EXPECT_EQ(ReadFile(BookPath(town)), c.after);
  }
}

// A book the save cannot read whole, and a book that cannot be written: the message, no
// marker, and the file byte for byte as it was.
TEST(FavoriteSaveWalk, DamagedOrUnwritableBookIsKept) {
  std::string withNul = placesfiles::Book({{"A", 1, 2}, {"B", 3, 4}});
  withNul[36] = '\0';
  const struct {
    const char* name;
    std::string book;
    bool failWrites;
    const char* message;
  } cases[] = {
      {"bad header", "$$$SOMETHING ELSE ENTIRELY HERE$*A!1!2", false, "Favorites database ERROR."},
      {"NUL byte", withNul, false, "Favorites database ERROR."},
      {"write fails", placesfiles::Book({{"A", 1, 2}}), true, "Create File Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    WriteFile(BookPath(town), c.book);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      SaveTypedPlace(h, "12.5", false, "45.25", true);
      if (c.failWrites)
        WithWritesFailing([&] { SaveAsFavorite(h, u"HOME"); });
      else
        SaveAsFavorite(h, u"HOME");
      ExpectMessage(h, c.message);
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<int>([] {
        auto* doc = dynamic_cast<CKavio6Doc*>(GetMainFrame()->GetActiveDocument());
        return doc->favoritesShown;
      }),
                0);
    });
    EXPECT_EQ(ReadFile(BookPath(town)), c.book);
    for (const auto& entry : std::filesystem::directory_iterator(Documents(town)))
      EXPECT_EQ(entry.path().filename().string().find("Kavio.wpb."), std::string::npos) << entry.path();
  }
}

// "Set as:"'s save key on a found address: the favorite is kept at the house, and the
// highlighted row (Destination) is then taken as OK would.
TEST(FavoriteSaveWalk, SetAsSaveKeyEndsInAFavoriteAndTheDestination) {
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    walktest::SaveTheSampleHouse(h);
    SaveAsFavorite(h, u"KOTI");
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    EXPECT_TRUE(MarkerShownAt(h, House()));
  });
  const std::string entries = EntriesOf(ReadFile(BookPath(town)));
  ASSERT_EQ(entries.rfind("*KOTI!", 0), 0u) << entries;
  walktest::ExpectNear(PointOfEntries(entries), House());
}

// Clear > Favorites takes the marker off the map at once and is then no longer offered.
TEST(FavoriteSaveWalk, ClearFavoritesRemovesTheMarker) {
  kaviotest::SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    ShowPoint(h, House());
    const CPoint tap = ScreenOfPoint(h, House());
    h.DoubleTap(tap.x, tap.y);
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
    SaveAsFavorite(h, u"KOTI");
    if (h.TopDialogId() == IDD_PICK_LIST) h.Tap(h.ControlCentre(IDCANCEL));
    ASSERT_EQ(h.ModalDepth(), 0u);
    const BinPoint marked = PointOfEntries(EntriesOf(ReadFile(BookPath(town))));
    ASSERT_TRUE(MarkerShownAt(h, marked));
    ChooseCommand(h, u"Clear", ID_CLEAR_FAVORITES);
    EXPECT_FALSE(MarkerShownAt(h, marked));
    const std::vector<ui::MenuRowInfo> rows = SubMenuRows(h, u"Clear");
    const auto clear =
        std::find_if(rows.begin(), rows.end(), [](const ui::MenuRowInfo& row) { return row.id == ID_CLEAR_FAVORITES; });
    ASSERT_NE(clear, rows.end());
    EXPECT_FALSE(clear->enabled);
    h.Key(VK_ESCAPE);
  });
}

// The export: one line per favorite in degrees (2^26 map units is 90 degrees), the name
// asked again after no to the overwrite question, and a file that cannot be written
// reported with the old one kept.
TEST(FavoriteSaveWalk, ExportWritesEveryFavoriteInDegrees) {
  kaviotest::SampleTown town;
  WriteFile(BookPath(town), placesfiles::Book({{"NORTH POLE", 67108864, 0}, {"TALO", -9320675, 33740845}}));
  const std::filesystem::path exported = Documents(town) / "FAV.txt";
  const std::string lines = "NORTH POLE, 90.000000, 0.000000\r\nTALO, -12.499999, 45.249999\r\n";
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto exportAs = [&](const char16_t* name) {
      ChooseCommand(h, u"Tools", ID_EXPORT_FAVORITES);
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      keypad::TypeOnKeys(h, name);
      h.Tap(h.ControlCentre(IDOK));
    };
    exportAs(u"FAV");
    EXPECT_EQ(h.ModalDepth(), 0u);
    ASSERT_EQ(ReadFile(exported), lines);
    WriteFile(exported, "old");

    exportAs(u"FAV");
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(Utf8(h.ControlText(IDC_MESSAGE_TEXT)), "FAV.txt already exists. \n\nOverwrite?");
    h.Tap(h.ControlCentre(IDCANCEL));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    h.Tap(h.ControlCentre(IDCANCEL));
    EXPECT_EQ(ReadFile(exported), "old");

    exportAs(u"FAV");
    WithWritesFailing([&] { h.Tap(h.ControlCentre(IDOK)); });
    ExpectMessage(h, "Create File Error");
    EXPECT_EQ(ReadFile(exported), "old");

    exportAs(u"FAV");
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
  EXPECT_EQ(ReadFile(exported), lines);
}

// Without a book the export is an empty file; a damaged book stops it with the book's
// message before any file is made.
TEST(FavoriteSaveWalk, ExportOfNoBookOrADamagedBook) {
  const struct {
    const char* name;
    std::string book;  // empty: no book
    bool exported;
  } cases[] = {
      {"no book", "", true},
      {"damaged book", "$$$NOT A BOOK$$$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    if (!c.book.empty()) WriteFile(BookPath(town), c.book);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      ChooseCommand(h, u"Tools", ID_EXPORT_FAVORITES);
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      h.Tap(h.ControlCentre(IDOK));
      if (!c.exported) ExpectMessage(h, "Favorites database ERROR.");
      EXPECT_EQ(h.ModalDepth(), 0u);
    });
    const std::filesystem::path exported = Documents(town) / "TempFavo.txt";
    EXPECT_EQ(std::filesystem::exists(exported), c.exported);
    if (c.exported) {
      EXPECT_EQ(ReadFile(exported), "");
    }
  }
}
