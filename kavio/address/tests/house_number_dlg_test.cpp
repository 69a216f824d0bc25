// The house-number dialog on the running program over a street of the sample town: the range
// list opening at once, a pick giving the range and the point of its segment, the list's back
// key leaving the keypad for typing, and the Map key cancelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "address/house_number_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "keypad_typing.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_blocks.h"

using testhost::Host;

namespace {

// Drives CHouseNumberDlg in the running program by taps on its list and keypad. Open starts the
// modal dialog on the UI thread and returns while it is still up; the test then acts on it, and
// the closure fills the shared Outcome once DoModal has returned. Checks on the result and the
// house number therefore have to follow the tap that closes the dialog.
struct Outcome {
  int result = -100;
  CString rangeText;
  BinPoint point{};
  int32_t houseNumber = -1;
  // Starts away from 0, so the later check for 0 proves that the dialog wrote it.
  UINT backWord = 7;
};

// Goes through the main frame, so it can be used only while the program runs.
CMapView* View() { return GetMainFrame()->MapView(); }

// Leppäkatu's blocks carry the even and the odd side of a hundred each, on two segments.
const char kStreet[] = "Lepp\xC3\xA4katu";

// The records follow the order of StreetBlocks, one for each block, so a record and its block
// share an index.
std::vector<RouteRecord> StreetRecords(const townmap::GeneratedMap& town) {
  std::vector<RouteRecord> records;
  for (const auto* block : town_blocks::StreetBlocks(town, "Lehtola", kStreet))
    records.push_back(town_blocks::BlockFeature(View()->reader, *block));
  return records;
}

// Opens the dialog; the scenario goes on while it is up.
std::shared_ptr<Outcome> Open(Host& h, const std::vector<RouteRecord>& records, UINT listMode) {
  // Owned by the closure and the caller together, since the closure is still running when Open
  // returns.
  auto outcome = std::make_shared<Outcome>();
  // The records are captured by reference and the dialog gets a bare pointer to them, so the
  // caller's vector must stay alive and unchanged until the dialog has closed.
  h.Do([&records, listMode, outcome] {
    CHouseNumberDlg dialog(View(), View()->reader, records.data(), static_cast<int>(records.size()),
                           &outcome->rangeText, &outcome->point, listMode, &outcome->backWord);
    // Blocks the closure until the dialog ends; houseNumber is then copied out before the dialog
    // object goes out of scope.
    outcome->result = static_cast<int>(dialog.DoModal());
    outcome->houseNumber = dialog.houseNumber;
  });
  return outcome;
}

// Keeps the list's own order, which is part of what the test compares.
std::vector<CString> Rows(Host& h) {
  std::vector<CString> rows;
  for (const Host::ListRow& row : h.List(IDC_PICK_LIST).rows) rows.push_back(row.text);
  return rows;
}

// The size goes into the name, as in house-number-list-240x320.png, so the portrait and landscape
// shots do not overwrite each other.
void Shoot(Host& h, const std::string& name, const testhost::HostOptions& shape) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/house-number-" + name + "-" +
                           std::to_string(shape.width) + "x" + std::to_string(shape.height) + ".png"));
}

// The shift rounds down, so a sum of -3 gives -2 where division by 2 would give -1. The points are
// compared exactly, so the rounding counts.
BinPoint Middle(const BinPoint& a, const BinPoint& b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }

TEST(HouseNumberDialog, ListOpensAtOnceAndAPickGivesItsRangeAndSegment) {
  const townmap::GeneratedMap town = townmap::lehtola();
  const auto blocks = town_blocks::StreetBlocks(town, "Lehtola", kStreet);
  ASSERT_GE(blocks.size(), 2u);
  // The expected rows and the expected point are worked out from these numbers, so a change in the
  // generator shows up here first.
  ASSERT_EQ(blocks[1]->range, (townmap::HouseRange{200, 298, 201, 299}));
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    kaviotest::SampleTown sample;
    Host::RunProgram(
        theApp, {sample.Map()},
        [&](Host& h) {
          // Built inside the run because the reader belongs to the program's map view, and held in
          // this scope until the dialog has closed.
          const std::vector<RouteRecord> records =
              h.Query<std::vector<RouteRecord>>([&] { return StreetRecords(town); });
          auto outcome = Open(h, records, 1);
          ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
          EXPECT_EQ(h.Title(), CString(u"House Number"));
          const std::vector<CString> rows = Rows(h);
          // Each side of a block is shared by its two segments in steps of 2.
          ASSERT_GE(rows.size(), 8u);
          EXPECT_EQ(std::vector<CString>(rows.begin(), rows.begin() + 8),
                    (std::vector<CString>{u"  100   148", u"  101   149", u"  150   198", u"  151   199",
                                          u"  200   248", u"  201   249", u"  250   298", u"  251   299"}));
          Shoot(h, "list", shape);
          // Row 7, counted from 0, is 251 to 299: the 50 odd numbers from 201 to 299 split into
          // 201 to 249 and 251 to 299.
          h.Tap(h.List(IDC_PICK_LIST).rows.at(7).rect.CenterPoint());
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(outcome->result, IDOK);
          EXPECT_EQ(outcome->rangeText, CString(u"251-299"));
          EXPECT_EQ(outcome->backWord, 0u);
          // The odd numbers' second half lies on the block's second segment.
          const BinPoint expected = Middle(blocks[1]->points[1], blocks[1]->points[2]);
          // A picked range gives the middle of its segment, as no single house was named.
          EXPECT_EQ(outcome->point.x, expected.x);
          EXPECT_EQ(outcome->point.y, expected.y);
        },
        shape);
  }
}

TEST(HouseNumberDialog, ListBackKeyLeavesTheKeypadForTyping) {
  const townmap::GeneratedMap town = townmap::lehtola();
  for (const testhost::HostOptions shape : {testhost::HostOptions{240, 320}, testhost::HostOptions{320, 240}}) {
    kaviotest::SampleTown sample;
    Host::RunProgram(
        theApp, {sample.Map()},
        [&](Host& h) {
          const std::vector<RouteRecord> records =
              h.Query<std::vector<RouteRecord>>([&] { return StreetRecords(town); });
          auto outcome = Open(h, records, 1);
          ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
          // This key closes the list alone; the house-number dialog stays open and its keypad
          // comes to the top.
          h.Tap(h.ControlCentre(IDC_PICK_EXTRA));
          ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_KEYPAD));
          EXPECT_EQ(keypad::ShownPage(h), keypad::Page::kDigits);
          // Landscape shows the keypad's title in the top bar, which the list had taken.
          if (shape.width > shape.height) {
            EXPECT_EQ(h.Title(), CString(u"House Number (100-2099)"));
          }
          keypad::TypeOnKeys(h, u"123");
          EXPECT_EQ(h.ControlText(IDC_KEYPAD_EDIT), CString(u"123"));
          Shoot(h, "keypad", shape);
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(outcome->result, IDOK);
          EXPECT_EQ(outcome->houseNumber, 123);
          // The two ways out fill different outputs: a pick gives a range text and a point, while
          // typing gives houseNumber and leaves the text empty.
          EXPECT_EQ(outcome->rangeText, CString());
          EXPECT_EQ(outcome->point.x, 0);
        },
        shape);
  }
}

TEST(HouseNumberDialog, MapKeyOfTheListCancels) {
  const townmap::GeneratedMap town = townmap::lehtola();
  kaviotest::SampleTown sample;
  Host::RunProgram(theApp, {sample.Map()}, [&](Host& h) {
    const std::vector<RouteRecord> records = h.Query<std::vector<RouteRecord>>([&] { return StreetRecords(town); });
    auto outcome = Open(h, records, 1);
    ASSERT_EQ(h.TopDialogId(), static_cast<UINT>(IDD_PICK_LIST));
    h.Tap(h.ControlCentre(IDCANCEL));
    // One tap closes both the list and the dialog under it, unlike the list's back key, which
    // leaves the keypad up.
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(outcome->result, IDCANCEL);
    EXPECT_EQ(outcome->rangeText, CString());
  });
}

}  // namespace
