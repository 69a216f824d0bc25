// A simulated drive across the sample town on the running program: the route command with
// the no-restrictions request, the simulation command, and the clock advanced a second at a
// time. From the motorway south of the interchange to the market square's west side: the
// exit to the right, a left turn onto US-23, the roundabout left at its second exit, a
// right turn, the destination.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame/kavio_app.h"
#include "guidance_ui.h"
#include "navigation/nmea_receiver.h"
#include "resources/resource.h"
#include "town_layout.h"
#include "town_picks.h"

using testhost::Host;
using namespace guidance_test;

namespace {

constexpr UINT kSimulationCommand = 36300;
constexpr UINT kReplayKey = 0xFFF6;
constexpr int kLongestDriveSeconds = 900;
constexpr size_t kToGoSampleSeconds = 30;
const double kOrigin[2] = {4000, -2000};  // on I-75, northbound
// On Keskuskatu, straight on through the roundabout. A turn off beyond it would not do: the
// program's turn costs (a right turn dearer than a left) make a way round the blocks cheaper
// than the roundabout's two right turns plus one more.
const double kDestination[2] = {-300, 0};

void Command(Host& h, UINT id) {
  h.Do([id] { GetMainFrame()->SendMessage(WM_COMMAND, id); });
}

struct Heard {
  std::u16string file;  // without the voice folder
  bool synchronous;
  bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << CString(h.file.c_str()).ToUtf8() << (h.synchronous ? " (waits)" : "");
}

struct PanelMoment {
  CString name, distance, toGo;
  int row;
};

PanelMoment Panel() {
  const CMapView* v = View();
  return {v->navPanel.NameText(), v->navPanel.DistanceText(), v->navPanel.ToGoText(), v->currentDirectionRow};
}

bool EntryWith(const DirectionSet& set, int turn, int kind) {
  for (int i = 0; i < set.rowCount; ++i)
    if (set.rows[static_cast<size_t>(i)].turn == turn && set.rows[static_cast<size_t>(i)].roadKind == kind) return true;
  return false;
}

TEST(GuidanceDrive, SimulatedDriveThroughTheTownSpeaksEveryManoeuvreAndArrives) {
  SampleTown town;
  Host::RunProgram(theApp, {town.Map()}, [&](Host& h) {
    h.Do([] {
      CMapView* view = View();
      // Configuration 1: the default request closes the motorway.
      view->routeState.vehicle.noRestrictions = 1;
      view->ApplyRouteOption(GetMainFrame()->routeOption);
      view->routeState.origin = kaviotest::RoadsAt(view, kOrigin[0], kOrigin[1]);
      // As a double tap on the street sets it.
      ASSERT_EQ(view->SetDestinationAtPoint(townmap::at(kDestination[0], kDestination[1])), 1);
      GetMainFrame()->naviView = 1;
    });
    Command(h, ID_ROUTE_NEW);
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    EXPECT_TRUE(h.Query<bool>([] {
      const DirectionSet& d = View()->directions;
      return EntryWith(d, kTurnKeepRight, kRoadHighway) && EntryWith(d, kTurnLeft, kRoadLink) &&
             EntryWith(d, kTurnRoundabout, kRoadRamp);
    }));
    h.TakeSounds();

    Command(h, kSimulationCommand);
    EXPECT_TRUE(h.Query<bool>([] { return GetMainFrame()->simulationOn && GetMainFrame()->gpsOn; }));
    std::vector<Heard> heard;
    std::vector<PanelMoment> panel;
    bool shot = false;
    for (int s = 0; s < kLongestDriveSeconds && h.Query<int>([] { return GetMainFrame()->simulationOn; }); ++s) {
      h.Advance(1000);
      for (const platform::SoundEvent& e : h.TakeSounds()) {
        const std::u16string& name = e.name.str();
        heard.push_back({name.substr(name.rfind(u'\\') + 1), e.synchronous});
      }
      panel.push_back(h.Query<PanelMoment>([] { return Panel(); }));
      if (!shot && !heard.empty()) {
        // The first manoeuvre, in each panel mode.
        shot = true;
        for (int mode = 1; mode <= 3; ++mode) {
          h.Do([mode] {
            // As the panel's mode key leaves it: the map's centre out of the panel, on the position.
            CMapView* view = View();
            view->UpdateNavPanel(TRUE, mode);
            view->SetExtents(view->proj.client.left, view->proj.client.top, view->proj.client.right,
                             view->proj.client.bottom);
            view->SetCenter(view->routeState.gpsPosition.x, view->routeState.gpsPosition.y);
            view->Redraw();
          });
          h.Advance(10);
          EXPECT_TRUE(Shoot(h, "guidance-first-manoeuvre-mode" + std::to_string(mode) + ".png"));
        }
        h.Do([] { View()->UpdateNavPanel(TRUE, 1); });
        // The replay key says the prompt again, in its second warning's words.
        std::vector<Heard> replayed;
        ASSERT_TRUE(h.TakeSounds().empty());
        EXPECT_TRUE(h.Query<bool>([] { return View()->HandleViewKey(kReplayKey) != FALSE; }));
        for (const platform::SoundEvent& e : h.TakeSounds()) {
          const std::u16string& name = e.name.str();
          replayed.push_back({name.substr(name.rfind(u'\\') + 1), e.synchronous});
        }
        EXPECT_EQ(replayed, (std::vector<Heard>{{u"hwyext2.wav", true}, {u"onrt.wav", false}}));
      }
    }
    const std::vector<Heard> expected = {
        {u"hwyext2.wav", true}, {u"onrt.wav", false},                            // the exit, on the right
        {u"Alarm2.wav", false},                                                  // passing it
        {u"ltrn1.wav", false},  {u"ltrn2.wav", false},  {u"Alarm2.wav", false},  // left onto US-23
        {u"rndabt.wav", false}, {u"rndabt.wav", false},                          // the roundabout ahead
        {u"Alarm2.wav", true},  {u"2ext.wav", false},   {u"Alarm2.wav", false},  // its second exit
        {u"dest.wav", false},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn + GetMainFrame()->gpsOn; }), 0);
    EXPECT_EQ(h.Query<char>([] { return theNmeaReceiver.Snapshot().status; }), '0');
    // A simulated arrival keeps the route.
    EXPECT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);

    // The panel: the street to turn onto, the distance shrinking along an entry, the to-go line.
    ASSERT_GT(panel.size(), 100u);
    EXPECT_EQ(panel[2].name, CString(u"Ramp to US-23"));
    double lastDistance = 1e9, lastToGo = 1e9;
    int alongUs23 = 0;
    // The to-go figure may step back by a row at a manoeuvre; half a minute apart it shrinks.
    for (size_t i = 0; i < panel.size(); i += kToGoSampleSeconds) {
      const double toGo = std::atof(panel[i].toGo.ToUtf8().c_str());
      EXPECT_LT(toGo, lastToGo) << panel[i].row;
      lastToGo = toGo;
    }
    for (const PanelMoment& p : panel) {
      if (p.name != CString(u"Roundabout - TORIKIERTO")) continue;
      const double distance = std::atof(p.distance.ToUtf8().c_str());
      EXPECT_LE(distance, lastDistance) << p.row;
      lastDistance = distance;
      ++alongUs23;
    }
    EXPECT_GT(alongUs23, 100);
    EXPECT_LT(lastDistance, 0.1);
    EXPECT_TRUE(std::any_of(panel.begin(), panel.end(),
                            [](const PanelMoment& p) { return p.name == CString(u"2nd EXIT at KESKUSKATU"); }));

    // Again, and a new route while it runs: the old route's records are freed, and the
    // sanitizers would see a drive that went on over them.
    Command(h, kSimulationCommand);
    h.Advance(3000);
    EXPECT_EQ(h.Query<DWORD>([] { return theNmeaReceiver.simulationRestart; }), 0u);
    Command(h, ID_ROUTE_NEW);
    ASSERT_GT(h.Query<int>([] { return View()->routeState.routeCount; }), 0);
    h.Advance(3000);
    // And the route cleared while the drive runs: it stops first.
    if (!h.Query<int>([] { return GetMainFrame()->simulationOn; })) Command(h, kSimulationCommand);
    h.Advance(2000);
    Command(h, ID_CLEAR_ROUTE);
    EXPECT_EQ(h.Query<int>([] { return GetMainFrame()->simulationOn; }), 0);
    EXPECT_FALSE(h.Query<bool>([] { return View()->routeSimulator.IsDriving() != FALSE; }));
    h.TakeSounds();
    h.Advance(3000);
    h.Do([] { View()->SendMessage(WM_TIMER, kGuidanceTimer); });
    EXPECT_TRUE(h.TakeSounds().empty());
  });
  theNmeaReceiver.ResetFix();
}

}  // namespace
