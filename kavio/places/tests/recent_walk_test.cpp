// A person's recent destinations on the running program with the sample town: routes record
// their destination in "Recent.Dst", the chooser lists them and makes one the destination
// again. Files are made and checked with the independent writer of the place files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "address/tests/city_dialogs.h"
#include "file_size_limit.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_units.h"
#include "frame/map_view.h"
#include "navigation/tests/town_picks.h"
#include "places_files.h"
#include "resources/resource.h"
#include "temp_root.h"
#include "testhost/host.h"
#include "tests/sample_town_root.h"
#include "town_layout.h"

using testhost::Host;

namespace {

constexpr UINT kRecentKey = 0xFFF9;
constexpr int kChooserRecentItem = IDC_MENU_ITEM_FIRST + 1;
constexpr const char* kNothingStored = "No recent destination found.";
using kavio::kMapUnitsPerDegree;

CMapView* View() { return GetMainFrame()->MapView(); }
void Command(UINT id) { GetMainFrame()->SendMessage(WM_COMMAND, id); }

// A place text as the view keeps it: its fields, then the point of the town's spot.
std::string PlaceText(const std::string& fields, double east, double north) {
  const BinPoint p = townmap::at(east, north);
  return fields + std::to_string(p.y) + ", " + std::to_string(p.x);
}

const std::string kPihatie = PlaceText("PIHATIE!LEHTOLA!12!!", -700, -300);
const std::string kKoivukatu = PlaceText("KOIVUKATU!LEHTOLA!!!", 500, 600);
const std::string kMaantie = PlaceText("MAANTIE!LEHTOLA!7!!", -300, 0);

std::filesystem::path Documents(const kaviotest::SampleTown& town) { return town.root.Path() / "My Documents"; }
std::filesystem::path RecentFile(const kaviotest::SampleTown& town) { return Documents(town) / "Recent.Dst"; }

std::vector<std::string> Played(Host& h) {
  std::vector<std::string> names;
  for (const auto& e : h.TakeSounds()) names.push_back(e.name.ToUtf8());
  return names;
}

void PickOrigin() { View()->routeState.origin = kaviotest::RoadsAt(View(), 0, 300); }

// Find > Recent Destinations, then the row at `row` with OK.
void ChooseRecent(Host& h, int row) {
  h.Do([] { Command(ID_FIND_RECENT_DESTINATIONS); });
  ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
  citytest::TapRow(h, row);
  h.Tap(h.ControlCentre(IDOK));
}

}  // namespace

// The chooser's rows name each stored text by its house number, street and town. The text
// already in front routes without touching the file (its stale tail stays); another text
// becomes the destination, is routed to and moves to the front.
TEST(RecentWalk, AChosenDestinationIsRoutedToAndMovesToTheFront) {
  for (const testhost::HostOptions& screen : citytest::kScreens) {
    SCOPED_TRACE(citytest::ScreenName(screen));
    kaviotest::SampleTown town;
    const std::string stored = placesfiles::RecentDestinations({kPihatie, kKoivukatu, kMaantie}, "OLD TAIL");
    WriteFile(RecentFile(town), stored);
    Host::RunProgram(
        theApp, {town.Map()},
        [&](Host& h) {
          h.Do(PickOrigin);
          h.Do([] { Command(ID_FIND_RECENT_DESTINATIONS); });
          ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
          EXPECT_EQ(h.Title(), CString(u"Recent Destinations"));
          EXPECT_EQ(citytest::Rows(h),
                    (std::vector<CString>{u"12 PIHATIE, LEHTOLA", u"KOIVUKATU, LEHTOLA", u"7 MAANTIE, LEHTOLA"}));
          EXPECT_TRUE(h.ControlVisible(IDC_PICK_EXTRA));
          citytest::Shoot(h, "recent-list-" + citytest::ScreenName(screen));
          h.Tap(h.ControlCentre(IDCANCEL));

          h.TakeSounds();
          ChooseRecent(h, 0);
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationText; }).ToUtf8(), kPihatie);
          EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
          EXPECT_EQ(Played(h), std::vector<std::string>{"Alarm2.wav"});
          EXPECT_EQ(ReadFile(RecentFile(town)), stored);

          ChooseRecent(h, 2);
          EXPECT_EQ(h.ModalDepth(), 0u);
          EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationText; }).ToUtf8(), kMaantie);
          EXPECT_EQ(h.Query<CString>([] { return View()->destinationName; }), CString(u"7 MAANTIE"));
          EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
        },
        screen);
    EXPECT_EQ(ReadFile(RecentFile(town)), placesfiles::RecentDestinations({kMaantie, kPihatie, kKoivukatu}));
  }
}

// A stored point that no map holds: the map opener's notice, and the destination and its
// texts stay as they were.
TEST(RecentWalk, AChoiceWhereNoMapLiesChangesNothing) {
  kaviotest::SampleTown town;
  const BinPoint nowhere{static_cast<int32_t>(120.0 * kMapUnitsPerDegree),
                         static_cast<int32_t>(-30.0 * kMapUnitsPerDegree)};
  const std::string text = "FAR AWAY!NOWHERE!!!" + std::to_string(nowhere.y) + ", " + std::to_string(nowhere.x);
  WriteFile(RecentFile(town), placesfiles::RecentDestinations({text}));
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] { View()->address.destinationText = u"EARLIER!LEHTOLA!!!"; });
    ChooseRecent(h, 0);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<CString>([] { return View()->address.destinationText; }), CString(u"EARLIER!LEHTOLA!!!"));
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
  });
  EXPECT_EQ(ReadFile(RecentFile(town)), placesfiles::RecentDestinations({text}));
}

// Each way to the chooser opens the same list; a missing or damaged file is told and left as
// it is; the back key returns to the button menu, cancel simply closes.
TEST(RecentWalk, ChooserEntriesBackKeyAndUnreadableFiles) {
  enum Way { kFindMenu, kViewKey, kPlaceChooser };
  enum Leave { kBack, kCancel, kToldNothingStored };
  const struct {
    const char* name;
    Way way;
    std::string file;  // empty: no file
    Leave leave;
  } cases[] = {
      {"find menu, back", kFindMenu, placesfiles::RecentDestinations({kPihatie}), kBack},
      {"view key, cancel", kViewKey, placesfiles::RecentDestinations({kPihatie}), kCancel},
      {"place chooser, back", kPlaceChooser, placesfiles::RecentDestinations({kPihatie}), kBack},
      {"no file", kFindMenu, "", kToldNothingStored},
      {"count of twelve", kViewKey, placesfiles::RecentDestinations({kPihatie}, "", 12), kToldNothingStored},
      {"header cut short", kFindMenu, placesfiles::RecentDestinations({kPihatie}).substr(0, 40), kToldNothingStored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    if (!c.file.empty()) WriteFile(RecentFile(town), c.file);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      if (c.way == kFindMenu) h.Do([] { Command(ID_FIND_RECENT_DESTINATIONS); });
      if (c.way == kViewKey) h.Key(kRecentKey);
      if (c.way == kPlaceChooser) {
        h.Do([] { Command(ID_CHOOSE_PLACE); });
        ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
        ASSERT_EQ(h.ControlText(kChooserRecentItem), CString(u"Recent Destinations"));
        h.Tap(h.ControlCentre(kChooserRecentItem));
      }
      h.TakeCommandsPostedToMain();
      if (c.leave == kToldNothingStored) {
        ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
        EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT).ToUtf8(), kNothingStored);
        h.Tap(h.ControlCentre(IDOK));
      } else {
        ASSERT_EQ(h.TopDialogId(), IDD_PICK_LIST);
        EXPECT_EQ(h.Title(), CString(u"Recent Destinations"));
        h.Tap(h.ControlCentre(c.leave == kBack ? IDC_PICK_EXTRA : IDCANCEL));
      }
      const std::vector<UINT> posted = h.TakeCommandsPostedToMain();
      EXPECT_EQ(posted, c.leave == kBack ? std::vector<UINT>{ID_MAP_BUTTON_MENU} : std::vector<UINT>{});
      if (c.leave == kBack) {
        // Back to the button menu the person came through.
        ASSERT_EQ(h.TopDialogId(), IDD_BUTTON_MENU);
        h.Tap(h.ControlCentre(IDCANCEL));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_EQ(h.Query<int>([] { return View()->routeState.destination.count; }), 0);
    });
    if (c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(RecentFile(town)));
    } else {
      EXPECT_EQ(ReadFile(RecentFile(town)), c.file);
    }
  }
}

// One leg of a route through a stop records the stop: in a new file, ahead of eleven (the
// oldest dropped), and after a damaged file, which is kept whole beside the new one under a
// name of its own, also past the 1,445 bytes a reader reads. A file that cannot be written
// stays as it was, and the route is announced without a message. The file and its kept copy
// have the permissions the file had (shared, 0644); a new file is private.
TEST(RecentWalk, ALegRecordsItsStop) {
  const std::string stop = PlaceText("FIRST ST!LEHTOLA!!!", -300, 0);
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(PlaceText("STREET " + std::to_string(i) + "!LEHTOLA!!!", i, i));
  const std::string damaged = placesfiles::RecentDestinations({kPihatie}, "", 12);
  const auto damagedOfSize = [&](std::size_t size) { return damaged + std::string(size - damaged.size(), 'x'); };
  const std::string earlierCopy = "an earlier damaged file";
  using std::filesystem::perms;
  constexpr perms kShared = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  constexpr perms kPrivate = perms::owner_read | perms::owner_write;
  std::vector<std::string> afterEleven{stop};
  afterEleven.insert(afterEleven.end(), eleven.begin(), eleven.end() - 1);
  const struct {
    const char* name;
    std::string before;  // empty: no file
    bool earlierDamaged, writeFails;
    std::string after, keptAs;
  } cases[] = {
      {"new file", "", false, false, placesfiles::RecentDestinations({stop}), ""},
      {"twelfth drops the oldest", placesfiles::RecentDestinations(eleven), false, false,
       placesfiles::RecentDestinations(afterEleven), ""},
      {"damaged", damaged, false, false, placesfiles::RecentDestinations({stop}), "Recent.Dst.damaged"},
      {"damaged twice", damaged, true, false, placesfiles::RecentDestinations({stop}), "Recent.Dst.damaged.1"},
      {"damaged, 1,504 bytes", damagedOfSize(1504), false, false, placesfiles::RecentDestinations({stop}),
       "Recent.Dst.damaged"},
      {"damaged, 200,000 bytes", damagedOfSize(200000), false, false, placesfiles::RecentDestinations({stop}),
       "Recent.Dst.damaged"},
      {"write fails", placesfiles::RecentDestinations(eleven), false, true, placesfiles::RecentDestinations(eleven),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaviotest::SampleTown town;
    if (!c.before.empty()) {
      WriteFile(RecentFile(town), c.before);
      std::filesystem::permissions(RecentFile(town), kShared);
    }
    if (c.earlierDamaged) WriteFile(Documents(town) / "Recent.Dst.damaged", earlierCopy);
    Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
      h.Do([&] {
        PickOrigin();
        View()->routeState.destination = kaviotest::RoadsAt(View(), 500, 600);
        const RouteEnd first = kaviotest::RoadsAt(View(), -300, 0);
        ASSERT_EQ(View()->AddStopFromPick(first.candidates, first.count, first.point, CString::FromUtf8(stop)), 1);
      });
      h.Do([] { Command(ID_ROUTE_NEW); });
      ASSERT_EQ(h.TopDialogId(), IDD_MULTI_STOP);
      h.TakeSounds();
      {
        std::optional<FileSizeLimit> limit;
        if (c.writeFails) {
          ASSERT_TRUE(limit.emplace(32).Set());
        }
        h.Tap(h.ControlCentre(IDC_STOP_ONE_LEG));
      }
      EXPECT_EQ(h.ModalDepth(), 0u);
      EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
      EXPECT_EQ(Played(h), std::vector<std::string>{"Alarm2.wav"});
    });
    EXPECT_EQ(ReadFile(RecentFile(town)), c.after);
    EXPECT_EQ(std::filesystem::status(RecentFile(town)).permissions(), c.before.empty() ? kPrivate : kShared);
    if (!c.keptAs.empty()) {
      EXPECT_EQ(ReadFile(Documents(town) / c.keptAs), c.before);
      EXPECT_EQ(std::filesystem::status(Documents(town) / c.keptAs).permissions(), kShared);
    }
    if (c.earlierDamaged) {
      EXPECT_EQ(ReadFile(Documents(town) / "Recent.Dst.damaged"), earlierCopy);
    }
  }
}
