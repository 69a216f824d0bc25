// A drive through a pseudo-terminal: the receiver model reports a car that follows the
// route across the town, goes straight on where the route turns, and follows the new
// route that guidance makes from there to the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "frame/kavio_app.h"
#include "frame/utility.h"
#include "guidance_ui.h"
#include "navigation/nmea_receiver.h"
#include "nmea_support.h"
#include "pseudo_terminal.h"
#include "resources/resource.h"
#include "town_layout.h"
#include "town_picks.h"

using testhost::Host;
using namespace guidance_test;

namespace {

constexpr double kMph = 30;
constexpr double kMphPerKnot = 1.15;
constexpr double kUnitsPerMile = 6710.8864 * 1.609344;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Straight on past the turn for at most this long: guidance must have routed again by then.
constexpr int kLongestDetourSeconds = 30;
constexpr int kLongestDriveSeconds = 600;
constexpr int kArrivalMessageMs = 20000;

// A car that keeps to the rows it is given, a second at a time, or drives straight on.
// Distances are true miles: an east-west map unit is shorter by the cosine of the latitude.
class Car {
 public:
  explicit Car(const RouteSegmentRow& first) : x_(first.startX), y_(first.startY), heading_(first.heading) {}

  // Follows `rows` from row `Row()` on; a new route starts at its row nearest the car.
  void Follow(const std::vector<RouteSegmentRow>& rows, bool newRoute) {
    if (newRoute) row_ = Nearest(rows);
    double left = kMph / 3600.0;
    while (left > 0 && row_ < static_cast<int>(rows.size())) {
      const RouteSegmentRow& r = rows[static_cast<size_t>(row_)];
      const double rowUnits = std::max(1.0, std::hypot(r.endX - r.startX, r.endY - r.startY));
      const double toEnd = std::hypot(r.endX - x_, r.endY - y_) / rowUnits * r.lengthMiles;
      heading_ = r.heading;
      if (toEnd > left) {
        x_ += (r.endX - x_) * left / toEnd;
        y_ += (r.endY - y_) * left / toEnd;
        return;
      }
      x_ = r.endX;
      y_ = r.endY;
      left -= toEnd;
      ++row_;
    }
    stopped_ = row_ >= static_cast<int>(rows.size());
  }
  void Straight(double heading) {
    heading_ = heading;
    const double step = kMph / 3600.0 * kUnitsPerMile;
    x_ += step * std::sin(heading_) / std::cos(y_ / kMapUnitsPerDegree / kDegreesPerRadian);
    y_ += step * std::cos(heading_);
  }
  int Row() const { return row_; }
  nmea_test::DrivePoint Point() const {
    return {y_ / kMapUnitsPerDegree, x_ / kMapUnitsPerDegree, stopped_ ? 0 : kMph / kMphPerKnot,
            std::fmod(heading_ * kDegreesPerRadian + 360.0, 360.0)};
  }

 private:
  int Nearest(const std::vector<RouteSegmentRow>& rows) const {
    int best = 0;
    double bestDistance = 1e30;
    for (size_t i = 0; i < rows.size(); ++i) {
      const double d =
          std::hypot(rows[i].endX - x_, rows[i].endY - y_) + std::hypot(rows[i].startX - x_, rows[i].startY - y_);
      if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
    }
    return best;
  }

  double x_, y_, heading_;
  int row_ = 0;
  bool stopped_ = false;
};

std::vector<RouteSegmentRow> Rows() {
  const DirectionSet& d = View()->directions;
  return std::vector<RouteSegmentRow>(d.rows.begin(), d.rows.begin() + d.rowCount);
}

TEST(GuidanceReceiverDrive, LeavingTheRouteRoutesAgainAndTheArrivalClearsTheRoute) {
  SampleTown town;
  PseudoTerminal pty;
  pty.Register(u"COM4:");
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      CMapView* view = View();
      view->routeState.origin = kaviotest::RoadsAt(view, -700, -300);
      view->routeState.destination = kaviotest::RoadsAt(view, 1500, 0);
      view->address.destinationLines[0] = u"US-23";
      view->address.destinationLines[1] = u"LEHTOLA";
      GetMainFrame()->SendMessage(WM_COMMAND, ID_ROUTE_NEW);
    });
    std::vector<RouteSegmentRow> rows = h.Query<std::vector<RouteSegmentRow>>(Rows);
    ASSERT_GT(rows.size(), 10u);
    // Straight on at the first turn.
    int detourRow = -1;
    for (size_t i = 0; i + 1 < rows.size() && detourRow < 0; ++i)
      if (rows[i].turn != kTurnStraight && rows[i].entryIndex != rows[i + 1].entryIndex)
        detourRow = static_cast<int>(i) + 1;
    ASSERT_GT(detourRow, 0);
    const RouteRecord firstOrigin = h.Query<RouteRecord>([] { return View()->routeState.origin.candidates[0]; });
    h.Do([] {
      GetMainFrame()->portName = u"COM4:";
      GetMainFrame()->TurnGpsOn();
    });
    ASSERT_TRUE(theNmeaReceiver.IsRunning());
    h.TakeSounds();

    nmea_test::ReceiverModel model("GP", {2026, 12, 12, 15, 4, 5}, 8);
    Car car(rows.front());
    int rerouteAt = -1, arrivalAt = -1;
    bool detouring = false, onNewRoute = false;
    int detourSeconds = 0;
    std::vector<std::pair<int, std::u16string>> heard;
    for (int s = 0; s < kLongestDriveSeconds && arrivalAt < 0; ++s) {
      if (!detouring && rerouteAt < 0 && car.Row() >= detourRow) detouring = true;
      if (detouring && rerouteAt < 0) {
        ASSERT_LT(++detourSeconds, kLongestDetourSeconds) << "still on the old route";
        car.Straight(rows[static_cast<size_t>(detourRow) - 1].heading);
      } else {
        car.Follow(h.Query<std::vector<RouteSegmentRow>>(Rows), rerouteAt >= 0 && !onNewRoute);
        onNewRoute = rerouteAt >= 0;
      }
      const std::string second = model.Second(car.Point());
      // The worker asleep first: a read running meanwhile could take part of the second and
      // leave fewer bytes waiting than were sent.
      h.Clock().WaitForSleepers(1);
      pty.Send(second);
      pty.WaitBuffered(second.size());
      for (int step = 0; step < 4; ++step) {
        h.Clock().WaitForSleepers(1);
        h.Advance(250);
      }
      for (const platform::SoundEvent& e : h.TakeSounds()) {
        const std::u16string& name = e.name.str();
        heard.emplace_back(s, name.substr(name.rfind(u'\\') == std::u16string::npos ? 0 : name.rfind(u'\\') + 1));
        // A new route sounds its chime without the voice folder.
        if (name == u"Alarm2.wav" && rerouteAt < 0) rerouteAt = s;
      }
      if (h.ModalDepth() > 0) arrivalAt = s;
    }
    // A new route, made without a question while the car was off the old one.
    ASSERT_GE(rerouteAt, 0);
    EXPECT_FALSE(h.Query<bool>(
        [&] { return RouteRecordSameFeature(&View()->routeState.origin.candidates[0], &firstOrigin) != 0; }));
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const auto& p) {
      return p.first > rerouteAt && p.second != u"Alarm2.wav" && p.second != u"dest.wav";
    })) << "no prompt along the new route";
    ASSERT_GE(arrivalAt, 0);
    ASSERT_EQ(h.TopDialogId(), IDD_MESSAGE);
    EXPECT_EQ(h.ControlText(IDC_MESSAGE_TEXT), CString(u"Arrive at Destination\n\nUS-23\nLEHTOLA"));
    EXPECT_EQ(heard.back().second, u"dest.wav");
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Advance(kArrivalMessageMs);
    EXPECT_EQ(h.ModalDepth(), 0u);
    EXPECT_EQ(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Do([] { GetMainFrame()->StopGps(); });
  });
  theNmeaReceiver.ResetFix();
}

}  // namespace
