// What the walks through the sample town share: the house points the town's layout gives, the
// point a found place ends with, and choosing a pick-list row by its text. Expected points come
// from the layout, never from the program.
#pragma once

#include <gtest/gtest.h>

#include "address/tests/city_dialogs.h"
#include "address/tests/keypad_typing.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "town_houses.h"
#include "town_layout.h"

namespace walktest {

// Where a found point may lie from the layout's: the locator's middle of a segment.
inline constexpr int32_t kPointSlack = 2;

// The point where the house locator places `number` on the town's street (UTF-8 name).
inline BinPoint HousePoint(const char* street, int32_t number) {
  static const townmap::GeneratedMap map = townmap::lehtola();
  const auto spot = townmap::houseAt(map.houses, "Lehtola", street, number);
  EXPECT_TRUE(spot.has_value()) << street << " " << number;
  return spot ? spot->point : BinPoint{};
}

// The point at the end of a found-place text ("...!y, x").
inline BinPoint PointOfText(const CString& found) {
  BinPoint point{};
  EXPECT_TRUE(CMapView::ParsePointText(found.Mid(found.ReverseFind(u'!') + 1), point)) << found.ToUtf8();
  return point;
}

inline void ExpectNear(const BinPoint& got, const BinPoint& want) {
  EXPECT_NEAR(got.x, want.x, kPointSlack);
  EXPECT_NEAR(got.y, want.y, kPointSlack);
}

// Taps the first row of the pick list on top that holds `text`, then OK.
inline void ChooseRow(testhost::Host& h, const CString& text) {
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  const auto rows = citytest::Rows(h);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Find(text) < 0) continue;
    citytest::TapRow(h, static_cast<int>(i));
    h.Tap(h.ControlCentre(IDOK));
    return;
  }
  ADD_FAILURE() << "no row " << text.ToUtf8();
}

// The address lookup from its first menu, by city name in the region kept: 1201 Leppäkatu in
// Lehtola, ending at "Set as:" (or where the caller's mode leads).
inline void FindSampleHouse(testhost::Host& h) {
  constexpr int kCityNameItem = IDC_MENU_ITEM_FIRST;
  constexpr int kKeepRegionItem = IDC_MENU_ITEM_FIRST;
  ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
  h.Tap(h.ControlCentre(kCityNameItem));
  h.Tap(h.ControlCentre(kKeepRegionItem));
  ChooseRow(h, u"LEHTOLA");
  ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
  keypad::TypeOnKeys(h, u"1201");
  h.Tap(h.ControlCentre(IDOK));
  for (const char16_t* c = u"LEPP"; *c && h.TopDialogId() == IDD_KEYPAD; ++c) keypad::TypeChar(h, *c);
  if (h.TopDialogId() == IDD_KEYPAD) h.Tap(h.ControlCentre(IDOK));
  ChooseRow(h, u"LEPP\u00C4KATU");
}

// Find > Address to 1201 Leppäkatu, then "Set as:"'s save key, which opens the save menu.
inline void SaveTheSampleHouse(testhost::Host& h) {
  h.Do([] { GetMainFrame()->SendMessage(WM_COMMAND, ID_FIND_ADDRESS); });
  FindSampleHouse(h);
  ASSERT_EQ(h.Title(), CString(u"Set as:"));
  h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
}

}  // namespace walktest
