// A person finding an address on the sample town: the map menu's Address or the Find menu's
// Address, the city from the region's list, the house number and the street typed on the
// keypad's keys, and the place made the origin or the destination. Expected points come from
// the town's layout, never from the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "address/cross_streets.h"
#include "address/street_name_dlg.h"
#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "address/tests/region_profile.h"
#include "address/tests/town_walks.h"
#include "frame/button_menu_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "navigation/road_info.h"
#include "resources/resource.h"
#include "stand_in_files.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"

using testhost::Host;
using walktest::ChooseRow;
using walktest::ExpectNear;
using walktest::HousePoint;
using walktest::PointOfText;

namespace {

constexpr int kCityNameItem = IDC_MENU_ITEM_FIRST;
constexpr int kStreetNameItem = IDC_MENU_ITEM_FIRST + 2;
constexpr int kKeepRegionItem = IDC_MENU_ITEM_FIRST;
constexpr int kAddressItem = IDC_MENU_ITEM_FIRST;  // the map menu's first item
constexpr int kOriginRow = 1;

CMapView* View() { return GetMainFrame()->MapView(); }

// From the region menu: "City Name", the region kept, the city from the list that opens at
// once (the region names five places), the house number typed, the street typed.
void WalkCityHouseStreet(Host& h, const char16_t* house, const char16_t* streetTyped, const CString& street) {
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  h.Tap(h.ControlCentre(kCityNameItem));
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  h.Tap(h.ControlCentre(kKeepRegionItem));
  ChooseRow(h, u"LEHTOLA");
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the house number
  keypad::TypeOnKeys(h, house);
  h.Tap(h.ControlCentre(IDOK));
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the street
  citytest::Shoot(h, "address-walk-street");
  // The list opens by itself once few streets are left.
  for (const char16_t* c = streetTyped; *c && h.TopDialogId() == IDD_KEYPAD; ++c) keypad::TypeChar(h, *c);
  if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
  ChooseRow(h, street);
}

void OpenAddressFromMapMenu(Host& h) {
  h.Do([] { View()->PostMessage(WM_COMMAND, ID_MAP_BUTTON_MENU); });
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  EXPECT_EQ(h.ControlText(kAddressItem), CString(u"Address"));
  h.Tap(h.ControlCentre(kAddressItem));
}

}  // namespace

// The origin by the Find menu's Address and "Set as:", then the destination by the map menu's
// Address: the route ends on the street the user typed, at the generator's house.
TEST(AddressWalk, CityHouseAndStreetGiveTheHouseAndTheRouteToIt) {
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    const CString destinationStreet = u"M\u00C4NTYRINNE";
    const BinPoint origin = HousePoint("Lepp\xC3\xA4katu", 1201);
    const BinPoint destination = HousePoint("M\xC3\xA4ntyrinne", 1251);

    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    WalkCityHouseStreet(h, u"1201", u"LEPP", u"LEPP\u00C4KATU");
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    citytest::Shoot(h, "address-walk-set-as");
    citytest::TapRow(h, kOriginRow);
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.ModalDepth(), 0u);
    const CString originText = h.Query<CString>([] { return View()->routeState.originText; });
    EXPECT_EQ(originText.Left(originText.Find(u'!') + 1), CString(u"LEPP\u00C4KATU!")) << originText.ToUtf8();
    ExpectNear(PointOfText(originText), origin);

    OpenAddressFromMapMenu(h);
    WalkCityHouseStreet(h, u"1251", u"MANTY", destinationStreet);
    ASSERT_EQ(h.ModalDepth(), 0u);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!')), destinationStreet + u"!LEHTOLA, ETEL\u00C4-SUOMI 17100!1251")
        << found.ToUtf8();
    ExpectNear(PointOfText(found), destination);
    EXPECT_EQ(h.Query<CString>([] { return View()->destinationName; }), CString(u"1251 ") + destinationStreet);

    CString lastRoad = h.Query<CString>([] {
      const auto& route = View()->routeState.route;
      return route.empty() ? CString() : CRoadInfo(View()->reader).GetRoadName(route.back());
    });
    EXPECT_EQ(lastRoad.MakeUpper(), destinationStreet);
    EXPECT_EQ(h.Query<int>([] { return View()->address.streetSegments.Count(); }), 0);
  });
}

// A region file that is no file (a pipe, a folder, a device, a dangling link) gives no city
// names: Find > Address > City Name names the file that cannot be read, then opens the keys
// with every letter, as for a region without a file.
TEST(AddressWalk, ARegionFileThatIsNoFileIsNamedAndGivesNoCityNames) {
  for (const standin::StandIn& standIn : standin::kStandIns) {
    SCOPED_TRACE(standIn.what);
    addresstest::TownInItsRegion town;
    ASSERT_TRUE(standin::Put(town.root.Path() / "My Documents" / "EUR" / "FIN_Etel\xC3\xA4-Suomi.src", standIn.kind));
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      h.Tap(h.ControlCentre(kCityNameItem));
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      h.Tap(h.ControlCentre(kKeepRegionItem));
      ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
      CString shown = h.ControlText(IDC_MESSAGE_TEXT);
      shown.Replace(u"\r\n", u"\n");
      EXPECT_EQ(shown, CString(u"Error to open:\n\n\\My Documents\\EUR\\FIN_Etel\u00E4-Suomi.src"));
      if (standIn.kind == standin::Kind::kPipe) citytest::Shoot(h, "address-region-unreadable");
      h.Tap(h.ControlCentre(IDOK));
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      EXPECT_EQ(citytest::EnabledLetters(h), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
      while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDCANCEL));
    });
  }
}

// KOSKELA stands in the sample town and in a second map: the street is chosen over both maps,
// narrowed to the city's roads, and the house number is placed on that street.
TEST(AddressWalk, ACityInTwoMapsTakesTheStreetOverBothThenItsCity) {
  addresstest::TownInItsRegion town;
  const std::filesystem::path folder(KAVIO_ADDRESS_MAPS);
  const auto twin = town.root.Path() / "My Documents" / "koskela.tgx";
  std::filesystem::copy_file(folder / "koskela.tgx", twin);
  std::filesystem::copy_file(folder / "koskela.inx", town.root.Path() / "My Documents" / "koskela.inx");
  Host::RunProgram(theApp, {town.Map(), twin.string()}, [&](Host& h) {
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    h.Tap(h.ControlCentre(kCityNameItem));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    ChooseRow(h, u"KOSKELA");
    while (h.TopDialogId() == IDD_PICK_LIST) ChooseRow(h, u"KOSKELA");  // the county, where asked
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    keypad::TypeOnKeys(h, u"301");
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the street over both maps
    for (const char16_t* c = u"HAAPA"; *c && h.TopDialogId() == IDD_KEYPAD; ++c) keypad::TypeChar(h, *c);
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"HAAPAKATU");
    // The street's one city is the one typed: taken without asking.
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.ModalDepth(), 0u);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!')).Left(19), CString(u"HAAPAKATU!KOSKELA, ")) << found.ToUtf8();
    EXPECT_NE(found.Find(u"!301!"), -1) << found.ToUtf8();
    EXPECT_GT(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
  });
}

// The intersection: no house number; the street and the cross street joined by "/" and the
// junction of the layout. The main streets (Keskuskatu, Asemakatu) and the town's edge street
// (Koivukatu) offer their cross streets like any other street.
TEST(AddressWalk, IntersectionGivesTheJunction) {
  const struct {
    const char16_t* streetTyped;
    const char16_t* street;
    const char16_t* crossTyped;
    const char16_t* cross;
    double east, north;  // the junction on the layout
  } cases[] = {
      {u"LEPP", u"LEPP\u00C4KATU", u"MANTY", u"M\u00C4NTYRINNE", 400, 200},
      {u"KESK", u"KESKUSKATU", u"KUUSIR", u"KUUSIRINNE", 100, 0},
      {u"ASEM", u"ASEMAKATU", u"TUOMIP", u"TUOMIPOLKU", 0, 100},
      {u"KOIVUK", u"KOIVUKATU", u"KUUSIR", u"KUUSIRINNE", 100, -1000},
  };
  for (const testhost::HostOptions screen : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    addresstest::TownInItsRegion town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          for (const auto& c : cases) {
            SCOPED_TRACE(CString(c.street).ToUtf8() + " " + size);
            h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_INTERSECTION); });
            ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
            h.Tap(h.ControlCentre(kCityNameItem));
            h.Tap(h.ControlCentre(kKeepRegionItem));
            ChooseRow(h, u"LEHTOLA");
            ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the street, with no house number asked
            for (const char16_t* k = c.streetTyped; *k && h.TopDialogId() == IDD_KEYPAD; ++k) keypad::TypeChar(h, *k);
            if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
            ChooseRow(h, c.street);
            ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the cross street, on the letters
            EXPECT_EQ(keypad::ShownPage(h), keypad::Page::kUpper);
            if (CString(c.street) == u"KESKUSKATU") citytest::Shoot(h, "intersection-cross-keypad-" + size);
            for (const char16_t* k = c.crossTyped; *k && h.TopDialogId() == IDD_KEYPAD; ++k) keypad::TypeChar(h, *k);
            if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
            ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
            const Host::ListState list = h.List(IDC_PICK_LIST);
            std::vector<CString> rows;
            for (const auto& r : list.rows) rows.push_back(r.text);
            EXPECT_NE(std::find(rows.begin(), rows.end(), CString(c.cross)), rows.end());
            if (CString(c.street) == u"KESKUSKATU") citytest::Shoot(h, "intersection-cross-streets-" + size);
            ChooseRow(h, c.cross);
            ASSERT_EQ(h.Title(), CString(u"Set as:"));
            h.Tap(h.ControlCentre(IDOK));
            const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
            EXPECT_EQ(found.Left(found.ReverseFind(u'!')).ToUtf8(),
                      (CString(c.street) + u"/" + c.cross + u"!LEHTOLA, ETEL\u00C4-SUOMI 17100!").ToUtf8());
            ExpectNear(PointOfText(found), townmap::at(c.east, c.north));
          }
        },
        screen);
  }
}

// The desktop's keys type on the keypads: digits and "-" on the house number's keys, letters
// for the street (a letter on the digit page turns to the letters), and for the cross
// street, whose greyed letters are refused as a tap is.
TEST(AddressWalk, DesktopKeysPressTheKeypadsKeys) {
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    h.Tap(h.ControlCentre(kCityNameItem));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    ChooseRow(h, u"LEHTOLA");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the house number, on the digits
    ASSERT_EQ(keypad::ShownPage(h), keypad::Page::kDigits);
    for (UINT key : {'1', '2', '0', '1'}) h.Key(key);
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u"1201"));
    h.Key(VK_OEM_MINUS);
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u"1201-"));
    h.Tap(h.ControlCentre(IDC_KEYPAD_KEY_FIRST + COnScreenKeyboard::kDeleteDigitKey));
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u"1201"));
    h.Tap(h.ControlCentre(IDOK));

    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the street
    keypad::GoToPage(h, keypad::Page::kDigits);
    h.Key('L');
    EXPECT_EQ(keypad::ShownPage(h), keypad::Page::kUpper);
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u"L"));
    for (UINT key : {'E', 'P', 'P'})
      if (h.TopDialogId() == IDD_KEYPAD) h.Key(key);
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"LEPP\u00C4KATU");
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    h.Tap(h.ControlCentre(IDOK));
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!')), CString(u"LEPP\u00C4KATU!LEHTOLA, ETEL\u00C4-SUOMI 17100!1201"))
        << found.ToUtf8();

    // The cross street's keys grey the letters no cross street begins with.
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_INTERSECTION); });
    h.Tap(h.ControlCentre(kCityNameItem));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    ChooseRow(h, u"LEHTOLA");
    for (UINT key : {'K', 'E', 'S', 'K'})
      if (h.TopDialogId() == IDD_KEYPAD) h.Key(key);
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"KESKUSKATU");
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
    const int greyed = h.Query<int>([] {
      for (int key = 0; key < 26; ++key) {
        CWnd* button = AfxModalStack().back()->GetDlgItem(IDC_KEYPAD_KEY_FIRST + key);
        if (button && !button->IsWindowEnabled()) return key;
      }
      return -1;
    });
    ASSERT_GE(greyed, 0);
    h.Key('A' + static_cast<UINT>(greyed));
    EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u""));
    for (UINT key : {'K', 'U', 'U', 'S', 'I', 'R'})
      if (h.TopDialogId() == IDD_KEYPAD) h.Key(key);
    if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
    ChooseRow(h, u"KUUSIRINNE");
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    h.Tap(h.ControlCentre(IDOK));
    const CString junction = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(junction.Find(u"KESKUSKATU/KUUSIRINNE!"), 0) << junction.ToUtf8();
  });
}

namespace {

CString Upper(CString text) {
  text.MakeUpper();
  return text;
}

// The town's streets (the roads of Lehtola inside the town, not the main roads running on
// through the region) and, for each, the streets whose
// roads share a point with one of its roads, from the town's layout.
std::map<CString, std::set<CString>> StreetsMeetingEachTownStreet() {
  constexpr double kTownEdge = 1050;
  const townmap::GeneratedMap town = townmap::lehtola();
  const BinPoint low = townmap::at(-kTownEdge, -kTownEdge), high = townmap::at(kTownEdge, kTownEdge);
  auto inTown = [&](const BinPoint& p) { return p.x > low.x && p.x < high.x && p.y > low.y && p.y < high.y; };
  std::vector<const townmap::Feature*> roads;
  for (const townmap::Feature& f : town.features)
    if (f.code.substr(1, 2) == "71") roads.push_back(&f);
  std::map<CString, std::set<CString>> meeting;
  std::set<CString> outside;
  for (const townmap::Feature* street : roads) {
    if (street->attributes.front().find("|Lehtola") == std::string::npos) continue;  // a village's
    const CString name = Upper(CString::FromUtf8(street->value));
    if (!std::all_of(street->points.begin(), street->points.end(), inTown)) outside.insert(name);
    std::set<CString>& met = meeting[name];
    for (const townmap::Feature* other : roads) {
      const CString otherName = Upper(CString::FromUtf8(other->value));
      for (const BinPoint& p : street->points)
        for (const BinPoint& q : other->points)
          if (otherName != name && p.x == q.x && p.y == q.y) met.insert(otherName);
    }
  }
  for (const CString& name : outside) meeting.erase(name);
  return meeting;
}

// The cross streets the intersection search's keypad holds, by name.
std::set<CString> OfferedCrossStreets(Host& h) {
  return h.Query<std::set<CString>>([] {
    std::set<CString> names;
    for (CDialog* dialog : AfxModalStack())
      if (auto* cross = dynamic_cast<CStreetNameDlg*>(dialog))
        for (const CString& entry : cross->CrossStreets()) names.insert(kavio::CrossStreetName(entry));
    return names;
  });
}

}  // namespace

// Every street of the town as the first street of the intersection search: the cross streets
// offered are the streets that meet it on the layout. Main streets and collector streets lie in
// the map's coarser records, whose keys reach 2^31 and more.
TEST(AddressWalk, EveryStreetOfTheTownOffersEveryStreetThatMeetsIt) {
  const std::map<CString, std::set<CString>> expected = StreetsMeetingEachTownStreet();
  ASSERT_EQ(expected.size(), 43u);  // 40 grid streets, two main streets and the roundabout
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (const auto& [street, met] : expected) {
      SCOPED_TRACE(street.ToUtf8());
      h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_INTERSECTION); });
      ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
      h.Tap(h.ControlCentre(kCityNameItem));
      h.Tap(h.ControlCentre(kKeepRegionItem));
      ChooseRow(h, u"LEHTOLA");
      std::u16string typed = street.str();
      std::replace(typed.begin(), typed.end(), u'\u00C4', u'A');
      for (char16_t k : typed)
        if (h.TopDialogId() == IDD_KEYPAD) keypad::TypeChar(h, k);
      if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
      ChooseRow(h, street);
      std::string offered, meeting;
      for (const CString& n : OfferedCrossStreets(h)) offered += n.ToUtf8() + " ";
      for (const CString& n : met) meeting += n.ToUtf8() + " ";
      EXPECT_EQ(offered, meeting);
      while (h.ModalDepth() > 0) h.Tap(h.ControlCentre(IDCANCEL));
    }
  });
}

// The Map key at each step of the walk ends the lookup: nothing set, no index file left open.
TEST(AddressWalk, MapKeyAtEveryStepSetsNothing) {
  // Each case walks this many steps of the address search before the Map key.
  enum Step { kRegionMenu, kCountry, kCityList, kHouseNumber, kStreetKeys, kStreetList, kSetAs, kSteps };
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (int stop = kRegionMenu; stop < kSteps; ++stop) {
      SCOPED_TRACE(stop);
      h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
      const std::function<void()> steps[] = {
          [&] { h.Tap(h.ControlCentre(kCityNameItem)); },
          [&] { h.Tap(h.ControlCentre(kKeepRegionItem)); },
          [&] { ChooseRow(h, u"LEHTOLA"); },
          [&] {
            keypad::TypeOnKeys(h, u"1201");
            h.Tap(h.ControlCentre(IDOK));
          },
          [&] {
            keypad::TypeChar(h, u'L');
            keypad::TypeChar(h, u'E');
          },
          [&] { ChooseRow(h, u"LEPP\u00C4KATU"); },
      };
      for (int s = 0; s < stop && s < static_cast<int>(std::size(steps)); ++s) steps[s]();
      ASSERT_GT(h.ModalDepth(), 0u);
      h.Tap(h.ControlCentre(IDCANCEL));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count + View()->routeState.origin.count; }), 0);
      EXPECT_EQ(h.Query<int>([] { return View()->address.streetSegments.Count(); }), 0);
      EXPECT_EQ(addresstest::OpenIndexFiles(), 0);
    }
  });
}

// The other ways in: the street alone (its cities offered afterwards), the postal code (the
// streets of the code's area), and no house number (the street's ranges offered).
TEST(AddressWalk, StreetAlonePostalCodeAndTheRangeList) {
  const BinPoint house = HousePoint("Lepp\xC3\xA4katu", 1201);
  addresstest::TownInItsRegion town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    auto typeStreet = [&](const char16_t* typed, const CString& street) {
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      for (const char16_t* c = typed; *c && h.TopDialogId() == IDD_KEYPAD; ++c) keypad::TypeChar(h, *c);
      if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
      ChooseRow(h, street);
    };
    auto houseNumber = [&](const char16_t* number) {
      ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
      keypad::TypeOnKeys(h, number);
      h.Tap(h.ControlCentre(IDOK));
    };
    auto found = [&] {
      EXPECT_EQ(h.Title(), CString(u"Set as:"));
      h.Tap(h.ControlCentre(IDOK));
      EXPECT_EQ(h.ModalDepth(), 0u);
      return h.Query<CString>([] { return View()->foundPlaceText; });
    };

    // The street alone: every map's streets, then the cities along the chosen one.
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    h.Tap(h.ControlCentre(kStreetNameItem));
    houseNumber(u"1201");
    typeStreet(u"LEPP", u"LEPP\u00C4KATU");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);  // the street's cities
    citytest::Shoot(h, "address-walk-street-cities");
    ChooseRow(h, u"LEHTOLA");
    CString text = found();
    EXPECT_EQ(text.Left(text.Find(u'!', text.Find(u'!') + 1)),
              CString(u"LEPP\u00C4KATU!LEHTOLA, ETEL\u00C4-SUOMI 17100"))
        << text.ToUtf8();
    ExpectNear(PointOfText(text), house);

    // The postal code: the streets of its area.
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    houseNumber(u"17100");
    houseNumber(u"1201");
    typeStreet(u"LEPP", u"LEPP\u00C4KATU");
    text = found();
    EXPECT_EQ(text.Left(text.Find(u'!')), CString(u"LEPP\u00C4KATU")) << text.ToUtf8();
    ExpectNear(PointOfText(text), house);

    // No house number: the street's ranges, one of the first screen chosen.
    h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    h.Tap(h.ControlCentre(kCityNameItem));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    ChooseRow(h, u"LEHTOLA");
    houseNumber(u"0");
    typeStreet(u"LEPP", u"LEPP\u00C4KATU");
    ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
    EXPECT_EQ(h.Title(), CString(u"House Number"));
    ChooseRow(h, u"151");
    text = found();
    EXPECT_NE(text.Find(u"!151-199!"), -1) << text.ToUtf8();
  });
}

// A five-digit code that no Finnish region holds is a US ZIP code: the search moves to
// California, where the code's streets are offered and LOS ANGELES under 90731 reads SAN PEDRO.
TEST(AddressWalk, AUsZipCodeTypedInFinlandFindsItsStreet) {
  addresstest::TownInItsRegion town;
  const std::filesystem::path folder(KAVIO_ADDRESS_MAPS);
  const auto map = town.root.Path() / "My Documents" / "sanpedro.tgx";
  std::filesystem::copy_file(folder / "sanpedro.tgx", map);
  std::filesystem::copy_file(folder / "sanpedro.inx", town.root.Path() / "My Documents" / "sanpedro.inx");
  Host::RunProgram(theApp, {map.string()}, [&](Host& h) {
    const std::size_t base = h.ModalDepth();  // the program may hold a window of its own open
    h.Do([] { GetMainFrame()->PostMessage(WM_COMMAND, ID_FIND_ADDRESS); });
    ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
    h.Tap(h.ControlCentre(IDC_MENU_ITEM_FIRST + 1));
    h.Tap(h.ControlCentre(kKeepRegionItem));
    keypad::TypeOnKeys(h, u"90731");
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the house number
    keypad::TypeOnKeys(h, u"101");
    h.Tap(h.ControlCentre(IDOK));
    ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);  // the code's streets
    keypad::TypeChar(h, u'P');
    ChooseRow(h, u"PACIFIC AVE");
    ASSERT_EQ(h.Title(), CString(u"Set as:"));
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), base);
    EXPECT_EQ(h.Query<int>([] { return View()->address.countryIndex; }), 0);
    const CString found = h.Query<CString>([] { return View()->foundPlaceText; });
    EXPECT_EQ(found.Left(found.ReverseFind(u'!')).ToUtf8(), "PACIFIC AVE!SAN PEDRO 90731!101");
  });
}
