// The map view's direction rows on the running program: built from the view's copy of a
// route across the sample town, and a build that fails leaving nothing behind.
#include <gtest/gtest.h>

#include "direction_maps.h"
#include "frame/kavio_app.h"
#include "frame/main_frame.h"
#include "frame/map_view.h"
#include "guidance_ui.h"
#include "resources/resource.h"
#include "testhost/host.h"

using testhost::Host;
using namespace guidance_test;

namespace {

TEST(GuidanceView, BuildsRowsTextsAndActiveDirectionsFromTheViewsRoute) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  ASSERT_EQ(map.error(), "");
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  ASSERT_FALSE(records.empty());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, records);
      view->destinationName = u"12 MAIN ST";
      view->guidedTicks = 77;
      view->BuildDirections(0);
      ASSERT_GT(view->directions.rowCount, 1);
      const RouteSegmentRow* rows = view->directions.rows.data();
      const int entries = rows[view->directions.rowCount - 1].entryIndex + 1;
      EXPECT_EQ(view->directionTexts.size(), static_cast<size_t>(entries) + 2);
      EXPECT_EQ(view->directionKinds.size(), view->directionTexts.size());
      EXPECT_EQ(view->directionTexts.back().Right(16), CString(u"Dest.:12 MAIN ST"));
      EXPECT_EQ(ActiveDirections.rows, rows);
      EXPECT_EQ(ActiveDirections.rowCount, view->directions.rowCount);
      EXPECT_EQ(ActiveDirections.reader, map.reader());
      EXPECT_EQ(ActiveDirections.currentRow, 0);
      EXPECT_EQ(view->buildingDirections, 0);
      EXPECT_EQ(view->guidedTicks, 0);
      EXPECT_EQ(view->statusLineShown, 0);
      EXPECT_EQ(view->routeTracker.IsTracking(), 1);
      // A house address marks its street's last segment.
      EXPECT_GE(view->destinationSegment.size(), 2u);

      // Freeing the rows empties what the windows read in the same step.
      view->FreeDirections();
      EXPECT_EQ(ActiveDirections.Current(), nullptr);
      EXPECT_TRUE(view->directionTexts.empty());
      EXPECT_EQ(view->routeTracker.IsTracking(), 0);
    });
  });
}

TEST(GuidanceView, FailedBuildLeavesNoRowsAndClearsTheBuildingFlag) {
  SampleTown town;
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  const std::vector<RouteRecord> records = map.FindInTown(-700, -300, 500, 600);
  ASSERT_FALSE(records.empty());
  // More records than the rows' 16-bit record index holds.
  constexpr size_t kTooManyRecords = 40000;
  std::vector<RouteRecord> many(kTooManyRecords, records.front());
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    // The build's message box holds the call until it is closed; the checks run after it.
    h.Do([&] {
      CMapView* view = View();
      RouteOnView onView(view, map, many);
      view->BuildDirections(0);
      EXPECT_EQ(view->directions.rowCount, 0);
      EXPECT_TRUE(view->directions.rows.empty());
      EXPECT_TRUE(view->directions.names.empty());
      EXPECT_TRUE(view->directionTexts.empty());
      EXPECT_EQ(ActiveDirections.rows, nullptr);
      EXPECT_EQ(view->buildingDirections, 0);
      EXPECT_EQ(view->statusLineShown, 0);
    });
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_GE(h.ControlText(IDC_MESSAGE_TEXT).Find(u"Creating tracking list failed."), 0);
    h.Tap(h.ControlCentre(IDOK));
    EXPECT_EQ(h.ModalDepth(), 0u);
  });
}

}  // namespace
