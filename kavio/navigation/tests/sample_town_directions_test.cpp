// The direction rows and text lines of a route across the sample town.
#include <gtest/gtest.h>

#include <algorithm>

#include "direction_maps.h"
#include "frame/utility.h"
#include "navigation/directions_builder.h"
#include "navigation/route_summary.h"
#include "town_layout.h"

namespace {

constexpr int32_t kAttachRadius = 400;  // about 60 m
constexpr int kAttachRoom = 8;

// The road records near a point given in metres from the town's centre.
std::vector<RouteRecord> RoadsNear(Geodexer* reader, double east, double north) {
  const BinPoint p = townmap::at(east, north);
  GeodexerCatFilter(reader, 'R', "7");
  RouteRecord found[kAttachRoom];
  int32_t overflow = 0;
  const int count = TgxBinFeatureNearest(reader, p.x, p.y, kAttachRadius, 0, -1, found, kAttachRoom, &overflow);
  // A count of zero or below gives an empty vector, because a negative one would put the range's
  // end before its start; the caller's emptiness asserts then stop the test.
  return std::vector<RouteRecord>(found, found + std::max(count, 0));
}

TEST(SampleTownDirections, LinesOfARouteAcrossTheTown) {
  directions_test::TestMap map{std::string(KAVIO_SAMPLE_MAP)};
  ASSERT_EQ(map.error(), "");
  const std::vector<RouteRecord> origins = RoadsNear(map.reader(), -700, -300);
  const std::vector<RouteRecord> targets = RoadsNear(map.reader(), 500, 600);
  ASSERT_FALSE(origins.empty());
  ASSERT_FALSE(targets.empty());
  ASSERT_GT(PathwerkFind(map.route(), origins.data(), static_cast<int32_t>(origins.size()), targets.data(),
                         static_cast<int32_t>(targets.size())),
            0);
  int32_t count = 0;
  const RouteRecord* found = nullptr;
  ASSERT_EQ(PathwerkRetrieve(map.route(), &count, &found), 1);
  // Copied out, so the steps below don't depend on how long the route handle keeps its array.
  const std::vector<RouteRecord> records(found, found + count);

  DirectionSet set;
  ASSERT_TRUE(BuildDirectionSet(map.reader(), map.route(), records.data(), count, CString(u"12 MAIN ST"), {}, set));
  const RouteSegmentRow* rows = set.rows.data();
  // Entry indices start at 0, so the last row's index plus one is the number of entries.
  const int entries = rows[set.rowCount - 1].entryIndex + 1;
  // One name more than entries: names[0] is the road started on and names[e + 1] the one after
  // entry e, so 3 entries need 4 names.
  ASSERT_EQ(set.names.size(), static_cast<size_t>(entries) + 1);

  std::vector<CString> texts;
  std::vector<int> kinds;
  CRouteSummary summary;
  ASSERT_EQ(summary.BuildDirectionTexts(texts, kinds, rows, set.rowCount, set.names, false), 1);
  // The summary and start lines come before the entries, so 3 entries give 5 lines.
  ASSERT_EQ(texts.size(), static_cast<size_t>(entries) + 2);
  ASSERT_EQ(kinds.size(), texts.size());
  // The first row's milesToGo leaves out that row's own length, so the two are added for the whole
  // route.
  const CString distance = FormatDistance(rows[0].milesToGo + rows[0].lengthMiles);
  EXPECT_EQ(texts[0].Find(CString(u" Summary: Dist:") + distance + u" mi, Time:"), 0) << texts[0].ToUtf8();
  EXPECT_EQ(kinds[0], kLineSummary);
  EXPECT_EQ(texts[1], CString(u" Start on: ") + set.names[0]);
  EXPECT_EQ(kinds[1], kLineStart);
  // One line per entry, from the entry's first row, naming the road after it.
  int line = 2;
  for (int i = 0; i < set.rowCount; ++i) {
    if (rows[i].rowInEntry != 0) continue;
    EXPECT_EQ(kinds[line], rows[i].turn) << "line " << line;
    const CString expected =
        CString(u" ") + FormatDistance(rows[i].toManeuverMiles) + u" mi   " + set.names[rows[i].entryIndex + 1];
    EXPECT_EQ(texts[line], expected) << "line " << line;
    ++line;
  }
  // "Dest.:" is 6 characters and the address 10, hence 16.
  EXPECT_EQ(texts.back().Right(16), CString(u"Dest.:12 MAIN ST"));
  // With a single entry the loop would have checked only the destination line.
  EXPECT_GT(entries, 1);
}

}  // namespace
