// The cross streets of a chosen street: the naming rules as tables, and the cross-street
// keypad on the running program with the sample town, whose grid puts the junctions where
// the layout says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "address/cross_streets.h"
#include "address/street_name_dlg.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "frame/pick_list_dlg.h"
#include "keypad_typing.h"
#include "resources/resource.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using kaviotest::SampleTown;
using testhost::Host;

namespace {

std::vector<std::string> Utf8(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& t : texts) out.push_back(t.ToUtf8());
  return out;
}

}  // namespace

TEST(CrossStreets, DirectionPrefixMovesBehindTheName) {
  const struct {
    const char16_t* name;
    const char16_t* moved;
  } cases[] = {
      {u"N MAIN ST", u"MAIN ST, N"}, {u"W 1ST", u"1ST, W"}, {u"S ELM", u"ELM, S"},
      {u"E OAK", u"OAK, E"},         {u"N ST", u"N ST"},    {u"X MAIN", u"X MAIN"},
      {u"NMAIN", u"NMAIN"},          {u"N", u"N"},          {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kavio::MoveDirectionPrefix(c.name), CString(c.moved)) << CString(c.name).ToUtf8();
}

TEST(CrossStreets, AlternativeNamesSplitAtBackslashes) {
  EXPECT_EQ(Utf8(kavio::SplitStreetNames(u"Main St\\Hwy 5")), (std::vector<std::string>{"MAIN ST", "HWY 5"}));
  EXPECT_EQ(Utf8(kavio::SplitStreetNames(u"\\a\\\\b\\")), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(kavio::SplitStreetNames(u"").empty());
}

// Calls in turn on one list: a loop never crosses itself, the first node of a name wins, and
// the entry number is record x 65536 + node.
TEST(CrossStreets, AddCrossStreetRules) {
  const struct {
    std::vector<CString> names;
    int record, node;
    std::vector<std::string> listAfter;
  } steps[] = {
      {{}, 0, 1, {}},
      {{u"OWN ST", u"OTHER"}, 0, 1, {}},
      {{u"ELM", u"HWY 5"}, 1, 3, {"ELM!65539", "HWY 5!65539"}},
      {{u"ELM"}, 0, 0, {"ELM!65539", "HWY 5!65539"}},
      {{u"HWY 5", u"OAK"}, 2, 0, {"ELM!65539", "HWY 5!65539"}},
      // Only the first alternative decides: a later one may stand in the list already.
      {{u"OAK", u"ELM"}, 2, 0, {"ELM!65539", "HWY 5!65539", "OAK!131072", "ELM!131072"}},
  };
  std::vector<CString> list;
  for (const auto& s : steps) {
    kavio::AddCrossStreet(s.names, u"OWN ST", s.record, s.node, list);
    EXPECT_EQ(Utf8(list), s.listAfter);
  }
}

TEST(CrossStreets, EntryNumbers) {
  const struct {
    const char16_t* entry;
    bool read;
    int record, node;
  } cases[] = {{u"ELM!65539", true, 1, 3},
               {u"ELM!0", true, 0, 0},
               {u"ELM!", false, 0, 0},
               {u"ELM", false, 0, 0},
               {u"ELM!-3", false, 0, 0},
               {u"ELM!3x", false, 0, 0},
               {u"ELM!99999999999999", false, 0, 0}};
  for (const auto& c : cases) {
    int record = -1, node = -1;
    EXPECT_EQ(kavio::CrossStreetPlace(c.entry, record, node), c.read) << CString(c.entry).ToUtf8();
    if (c.read) {
      EXPECT_EQ(record, c.record);
      EXPECT_EQ(node, c.node);
    }
  }
}

namespace {

// The town's grid: the east-west street 100 m north of the centre (Tuomipolku) between the
// north-south streets 100 m (Kuusirinne) and 200 m (Tammikuja) east of it.
constexpr double kBlockMiddle[2] = {150, 100};
constexpr double kWestJunction[2] = {100, 100};
constexpr double kEastJunction[2] = {200, 100};
constexpr const char16_t* kOwnName = u"TUOMIPOLKU";

CMapView* View() { return GetMainFrame()->MapView(); }

void Shoot(Host& h, const std::string& name) {
  std::filesystem::create_directories(KAVIO_SCREENSHOT_DIR);
  EXPECT_TRUE(h.Screenshot(std::string(KAVIO_SCREENSHOT_DIR) + "/" + name + ".png"));
}

struct DialogRun {
  std::vector<RouteRecord> records;
  BinPoint point{-1, -1};
  CString name = u"untouched";
  UINT status = 7;
  INT_PTR result = -1;
};

// The dialog over the records of the street's blocks with these middles (metres east, on the
// street 100 m north), as the intersection search opens it.
void OpenDialog(Host& h, DialogRun& run, std::vector<double> middles = {kBlockMiddle[0]}) {
  h.Do([&] {
    CMapView* v = View();
    for (double east : middles) {
      ASSERT_TRUE(v->FindNearestRoads(townmap::at(east, kBlockMiddle[1]), 13)) << east;
      run.records.insert(run.records.end(), v->pickList, v->pickList + v->pickCount);
    }
    v->pickCount = 0;
    CStreetNameDlg dialog(v, v->reader, v->route, kOwnName, run.records.data(), static_cast<int>(run.records.size()),
                          &run.point, &run.name, &run.status);
    run.result = dialog.DoModal();
  });
}

bool SamePoint(const BinPoint& a, const BinPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// The two streets crossing the block are listed at once (six or fewer); the one picked gives
// its junction from the layout and its name.
TEST(CrossStreetDialog, PickedCrossStreetGivesItsJunction) {
  const struct {
    testhost::HostOptions screen;
    int row;
    const char16_t* name;
    const double* junction;
    const char* shot;
  } cases[] = {{{240, 320}, 0, u"KUUSIRINNE", kWestJunction, "cross-street-240x320"},
               {{320, 240}, 1, u"TAMMIKUJA", kEastJunction, "cross-street-320x240"}};
  for (const auto& c : cases) {
    SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          DialogRun run;
          OpenDialog(h, run);
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Street Name"));
          const Host::ListState list = h.List(IDC_PICK_LIST);
          std::vector<CString> rows;
          for (const auto& r : list.rows) rows.push_back(r.text);
          EXPECT_EQ(Utf8(rows), (std::vector<std::string>{"KUUSIRINNE", "TAMMIKUJA"}));
          Shoot(h, std::string(c.shot) + "-list");
          h.Tap(list.rows[static_cast<size_t>(c.row)].rect.CenterPoint());
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(run.result, IDOK);
          EXPECT_EQ(run.name, CString(c.name));
          const BinPoint expected = townmap::at(c.junction[0], c.junction[1]);
          EXPECT_TRUE(SamePoint(run.point, expected))
              << run.point.x << "," << run.point.y << " vs " << expected.x << "," << expected.y;
        },
        c.screen);
  }
}

// The list left by its back key or by Cancel ends the dialog with the status word telling
// which, the name emptied and the point untouched.
TEST(CrossStreetDialog, ListAndKeypadExits) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    for (int key : {IDC_PICK_EXTRA, IDCANCEL}) {
      DialogRun run;
      OpenDialog(h, run);
      ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
      h.Tap(h.ControlCentre(key));
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(run.result, IDCANCEL);
      EXPECT_EQ(run.status, key == IDC_PICK_EXTRA ? 1u : 0u);
      EXPECT_EQ(run.name, CString());
      EXPECT_TRUE(SamePoint(run.point, BinPoint{-1, -1}));
    }
  });
}

// The whole street: its twenty crossings are too many to list at once, so the keypad shows;
// typing narrows them, and the street met at two nodes gives the first.
TEST(CrossStreetDialog, TypingNarrowsTheCrossStreetsOfALongStreet) {
  const struct {
    testhost::HostOptions screen;
    int row;
    const char16_t* name;
    double junctionEast;
  } cases[] = {{{240, 320}, 0, u"KOIVURINNE", -500}, {{320, 240}, 1, u"KOIVUV\u00C4YL\u00C4", 900}};
  std::vector<double> middles;
  for (int block = -10; block < 10; ++block) middles.push_back(block * 100 + 50);
  for (const auto& c : cases) {
    SampleTown town;
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          DialogRun run;
          OpenDialog(h, run, middles);
          ASSERT_EQ(h.TopDialogId(), IDD_KEYPAD);
          EXPECT_GE(h.Query<size_t>(
                        [] { return static_cast<CStreetNameDlg*>(AfxModalStack().back())->CrossStreets().size(); }),
                    20u);
          keypad::TypeOnKeys(h, u"KO");
          Shoot(h, std::string("cross-street-keypad-") + (c.screen.width == 240 ? "240x320" : "320x240"));
          h.Tap(h.ControlCentre(IDOK));
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          const Host::ListState list = h.List(IDC_PICK_LIST);
          std::vector<CString> rows;
          for (const auto& r : list.rows) rows.push_back(r.text);
          EXPECT_EQ(Utf8(rows), (std::vector<std::string>{"KOIVURINNE", "KOIVUV\u00C4YL\u00C4"}));
          h.Tap(list.rows[static_cast<size_t>(c.row)].rect.CenterPoint());
          h.Tap(h.ControlCentre(IDOK));
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(run.result, IDOK);
          EXPECT_EQ(run.name, CString(c.name));
          EXPECT_TRUE(SamePoint(run.point, townmap::at(c.junctionEast, kBlockMiddle[1])));
        },
        c.screen);
  }
}
