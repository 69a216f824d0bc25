// What guidance says: the manoeuvre prompts by turn and road kinds, the roundabout's exit
// number, the sounds of a simulated drive that leaves its route; and the simulated drive
// itself on small written maps.
#include <gtest/gtest.h>

#include <cmath>

#include "direction_maps.h"
#include "navigation/guidance_prompts.h"
#include "navigation/nmea_receiver.h"
#include "navigation/route_simulator.h"

namespace {

using directions_test::At;
using directions_test::R;
using directions_test::Road;
using directions_test::TestMap;

// Checks which sounds and texts guidance picks, then drives the route simulator over small maps
// and reads back what it publishes. The prompt tests pass tables of cases to functions that need
// no running program: Row makes bare route rows for the manoeuvre cases, and Prompts plays a
// series of events against one set of counters. The simulator tests build a TestMap from Street
// roads, and the two that drive start a run over its records and step it. Their results arrive
// through theNmeaReceiver, which both share, so each clears its restart flag before it ends.
RouteSegmentRow Row(int turn, int kind, int nextKind) {
  RouteSegmentRow r{};
  r.turn = static_cast<int8_t>(turn);
  r.roadKind = static_cast<uint8_t>(kind);
  r.nextRoadKind = static_cast<uint8_t>(nextKind);
  return r;
}

// One call of ManeuverPrompt with the result it must give. The order of `expected` counts: where a
// highway case has two files, the synchronous one comes first and the direction cue after it. An
// empty list means that the manoeuvre stays silent at that stage.
struct PromptCase {
  const char* what;
  int turn, kind, nextKind;
  int nextEntryKind, entryAfterKind;  // -1: no such entry
  int stage;
  std::vector<std::pair<std::u16string, bool>> expected;  // file, synchronous
};

// Several cases differ in little but the input that decides. "link then highway" and "exit to a
// street" both leave a highway for a link with 9 as the next entry's kind; the entry after it is 1
// in the first and 3 in the second, and that turns hwyjnc1.wav into hwyext1.wav. Stage 1 picks the
// files ending in 1, while stages 2 and 8 pick those ending in 2.
TEST(GuidancePrompts, ManeuverPromptByTurnRoadKindsAndStage) {
  const PromptCase cases[] = {
      {"roundabout entry", kTurnRoundabout, kRoadOrdinary, kRoadRoundabout, 8, 3, 1, {{u"rndabt.wav", false}}},
      {"roundabout entry, second", kTurnRoundabout, kRoadRamp, kRoadRoundabout, 8, 3, 2, {{u"rndabt.wav", false}}},
      {"link then highway",
       kTurnSlightRight,
       kRoadHighway,
       kRoadLink,
       9,
       1,
       1,
       {{u"hwyjnc1.wav", true}, {u"onrt.wav", false}}},
      {"highway next",
       kTurnKeepLeft,
       kRoadHighway,
       kRoadHighway,
       1,
       3,
       2,
       {{u"hwyjnc2.wav", true}, {u"onlt.wav", false}}},
      {"link after next",
       kTurnLeft,
       kRoadHighway,
       kRoadOrdinary,
       3,
       9,
       1,
       {{u"hwyjnc1.wav", true}, {u"onlt.wav", false}}},
      {"exit to a street",
       kTurnRight,
       kRoadHighway,
       kRoadLink,
       9,
       3,
       1,
       {{u"hwyext1.wav", true}, {u"onrt.wav", false}}},
      {"exit, keep right",
       kTurnKeepRight,
       kRoadHighway,
       kRoadRamp,
       2,
       3,
       8,
       {{u"hwyext2.wav", true}, {u"onrt.wav", false}}},
      {"exit straight on, no cue", kTurnStraight, kRoadHighway, kRoadRamp, 2, 3, 1, {{u"hwyext1.wav", false}}},
      {"one entry left, highway", kTurnStraight, kRoadHighway, kRoadHighway, 1, -1, 1, {{u"hwyjnc1.wav", false}}},
      {"one entry left, street",
       kTurnSlightLeft,
       kRoadHighway,
       kRoadOrdinary,
       3,
       -1,
       2,
       {{u"hwyext2.wav", true}, {u"onlt.wav", false}}},
      {"destination on the highway", kTurnDestination, kRoadHighway, kRoadHighway, -1, -1, 1, {}},
      {"left, first", kTurnLeft, kRoadOrdinary, kRoadOrdinary, 3, 3, 1, {{u"ltrn1.wav", false}}},
      {"left, second", kTurnLeft, kRoadOrdinary, kRoadOrdinary, 3, 3, 2, {{u"ltrn2.wav", false}}},
      {"bear left off a ramp", kTurnSlightLeft, kRoadRamp, kRoadOrdinary, 3, -1, 1, {{u"sltrn1.wav", false}}},
      {"bear right, spoken stage", kTurnSlightRight, kRoadLink, kRoadOrdinary, 3, 3, 8, {{u"srtrn2.wav", false}}},
      {"right off the roundabout", kTurnRight, kRoadRoundabout, kRoadOrdinary, 3, 3, 1, {{u"rtrn1.wav", false}}},
      {"nothing before a highway", kTurnRight, kRoadOrdinary, kRoadHighway, 1, 1, 1, {}},
      {"nothing before a highway, second", kTurnLeft, kRoadRamp, kRoadHighway, 1, 1, 2, {}},
      {"u-turn, first", kTurnUTurnLeft, kRoadOrdinary, kRoadOrdinary, 3, 3, 1, {}},
      {"u-turn, second", kTurnUTurnRight, kRoadOrdinary, kRoadOrdinary, 3, 3, 2, {{u"utrn.wav", false}}},
      {"straight on", kTurnStraight, kRoadOrdinary, kRoadOrdinary, 3, 3, 1, {}},
      {"keep left on a street", kTurnKeepLeft, kRoadOrdinary, kRoadOrdinary, 3, 3, 2, {}},
      {"road of no kind", kTurnLeft, kRoadNone, kRoadOrdinary, 3, 3, 1, {}},
  };
  for (const PromptCase& c : cases) {
    const RouteSegmentRow row = Row(c.turn, c.kind, c.nextKind);
    // Both rows are built even for a kind of -1, which the cast to uint8_t would turn into 255.
    // That value is never seen, because the call below passes a null pointer in place of such a
    // row.
    const RouteSegmentRow next = Row(0, c.nextEntryKind, 0), after = Row(0, c.entryAfterKind, 0);
    const std::vector<VoicePrompt> got =
        ManeuverPrompt(row, c.nextEntryKind < 0 ? nullptr : &next, c.entryAfterKind < 0 ? nullptr : &after, c.stage);
    std::vector<std::pair<std::u16string, bool>> files;
    // Reduces each prompt to file and flag, so that one comparison covers the number of prompts,
    // their order and both values.
    for (const VoicePrompt& p : got) files.emplace_back(p.file, p.synchronous);
    EXPECT_EQ(files, c.expected) << c.what;
  }
}

// The digit has to follow directly on three spaces. " 0.1 mi   2nd EXIT" therefore gives 2 and not
// the 0 or 1 of the distance, which have no such gap before them.
TEST(GuidancePrompts, ExitNumberFromTheManoeuvreText) {
  EXPECT_EQ(std::u16string(ExitNumberFile(u"   3")), u"3ext.wav");
  EXPECT_EQ(std::u16string(ExitNumberFile(u" 0.1 mi   2nd EXIT at KOIVUKATU")), u"2ext.wav");
  EXPECT_EQ(std::u16string(ExitNumberFile(u" 0.1 mi   9th EXIT at X")), u"9ext.wav");
  // Each text breaks one part of the rule: no text, no digit after the gap, a gap of two or of
  // four spaces, the digit 0, a letter after the gap, or a digit before it. The answer is then a
  // null pointer, not an empty name.
  for (const char16_t* text : {u"", u"   ", u"  3", u"   0", u"    3", u" 0.1 mi   KOIVUKATU", u"3   "})
    EXPECT_EQ(ExitNumberFile(text), nullptr) << CString(text).ToUtf8();
}

// Plays the events in order against a single PromptCounters, so counts carry from one event to the
// next but start afresh with each call of this helper. A null file, meaning silence, is written as
// "-" to keep one entry for each event.
std::vector<std::u16string> Prompts(int autoRoute, std::initializer_list<SimulationEvent> events) {
  PromptCounters counters;
  std::vector<std::u16string> said;
  for (SimulationEvent e : events) {
    const char16_t* file = SimulationPrompt(e, autoRoute, counters);
    said.push_back(file ? file : u"-");
  }
  return said;
}

TEST(GuidancePrompts, SimulationPromptsCountAndFallSilent) {
  using V = std::vector<std::u16string>;
  // Short names keep the event lists below readable.
  const auto approaching = kSimApproachingOffRoute, off = kSimOffRoute;
  // Without automatic routing the same event is announced twice, and from the third time on it is
  // silent.
  EXPECT_EQ(Prompts(0, {approaching, approaching, approaching, approaching}),
            (V{u"reroute.wav", u"reroute.wav", u"-", u"-"}));
  // With autoRoute 2 two beeps come before the two spoken prompts, so silence starts at the fifth
  // event and not at the third.
  EXPECT_EQ(Prompts(2, {approaching, approaching, approaching, approaching, approaching}),
            (V{u"Voicbeep.wav", u"Voicbeep.wav", u"reroute.wav", u"reroute.wav", u"-"}));
  EXPECT_EQ(Prompts(0, {off, off, off}), (V{u"opps.wav", u"opps.wav", u"-"}));
  // Here autoRoute 2 doubles the number of repeats from two to four without changing the sound.
  EXPECT_EQ(Prompts(2, {off, off, off, off, off}), (V{u"opps.wav", u"opps.wav", u"opps.wav", u"opps.wav", u"-"}));
  // Each kind sets the other's count back: alternating never falls silent.
  EXPECT_EQ(Prompts(0, {approaching, off, approaching, off, approaching}),
            (V{u"reroute.wav", u"opps.wav", u"reroute.wav", u"opps.wav", u"reroute.wav"}));
  // Returning to the route has no sound of its own.
  EXPECT_EQ(Prompts(0, {kSimBackOnRoute}), V{u"-"});
}

// The cases sit on both sides of each limit. In a real drive 2 seconds is due and 3 is not, and
// 0.04 miles is due at 60 seconds where 0.05 is not at 10. A simulated drive is given more room: 3
// seconds is still due at 0.07 miles, and 0.05 miles is due at 10 seconds. A small negative
// distance counts as arrived too.
TEST(GuidancePrompts, ArrivalThresholds) {
  const struct {
    double miles;
    int seconds;
    bool simulated, due;
  } cases[] = {{0.05, 10, true, true},  {0.05, 10, false, false}, {0.05, 2, false, true},
               {0.05, 3, false, false}, {0.04, 60, false, true},  {-0.04, 60, false, true},
               {0.07, 3, true, true},   {0.07, 4, true, false},   {0.061, 4, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ArrivalIsDue(c.miles, c.seconds, c.simulated), c.due)
        << c.miles << " " << c.seconds << " " << c.simulated;
}

// The first argument is the stop reached and the second the last one: stop 1 of 3 offers the next
// stop, while 4 of 4 offers the destination.
TEST(GuidancePrompts, ArrivalQuestionAtAStop) {
  EXPECT_EQ(ArrivalAtStopText(1, 3, u"12 MAIN ST", u"LEHTOLA"),
            CString(u"Arrive at 1st Multi-Stop\r\n12 MAIN ST\r\nLEHTOLA\r\n\r\nContinue to Next Multi-Stop?"));
  // The heading "Arrive at 2nd Multi-Stop" is 24 characters long, so Left(24) compares the ordinal
  // and leaves out the address lines.
  EXPECT_EQ(ArrivalAtStopText(2, 5, u"A", u"B").Left(24), CString(u"Arrive at 2nd Multi-Stop"));
  EXPECT_EQ(ArrivalAtStopText(3, 5, u"A", u"B").Left(24), CString(u"Arrive at 3rd Multi-Stop"));
  EXPECT_EQ(ArrivalAtStopText(4, 4, u"A", u"B"),
            CString(u"Arrive at 4th Multi-Stop\r\nA\r\nB\r\n\r\nContinue to Destination?"));
}

// Gives every road the same name, so the class string is what sets the speed apart between roads
// of one shape.
Road Street(std::vector<tgxwrite::Point> points, const char* classString) {
  return R(std::move(points), classString, "KATU");
}

// The speed comes from the third character of the class string. The digits shown fit 20 times the
// digit plus 10, so 3 gives 70 and 9 gives 190. Letters run on another scale that stays at 190 for
// P and Z. A character that is neither, or a string that ends too early, gives 10.
TEST(RouteSimulator, RoadSpeedFromTheNameAttribute) {
  const struct {
    const char* classString;
    int mph;
  } cases[] = {{"3 3    2", 70},  {"1 9    4", 190}, {"1 P    4", 190}, {"3 Z    2", 190},
               {"3 A    2", 6},   {"3 D    2", 44},  {"3 O    2", 182}, {"3 0    2", 10},
               {"3 8    2", 170}, {"3 #    2", 10},  {"3 ", 10}};
  std::vector<Road> roads;
  // Puts each road in a column of its own, so no two share a point and Whole(i) stands for case i.
  for (size_t i = 0; i < std::size(cases); ++i)
    roads.push_back(Street({At(static_cast<int32_t>(i), 0), At(static_cast<int32_t>(i), 1)}, cases[i].classString));
  TestMap map(roads);
  ASSERT_EQ(map.error(), "");
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(RoadSpeedFromAttr(map.reader(), map.Whole(i)), cases[i].mph) << cases[i].classString;
  // A record that leads to no road gets the same 10 as an unusable class string.
  EXPECT_EQ(RoadSpeedFromAttr(map.reader(), RouteRecord{}), 10);
}

// A position in whole map units, which can be compared exactly where degrees would carry rounding
// errors.
struct FixAt {
  int32_t x, y;
  double course, speed;
};

// Reads the receiver's current fix and turns its degrees back into map units. The checks on status
// and satellites don't stop the test, so a bad fix is reported and its position still returned for
// the caller's own checks.
FixAt Published() {
  const GpsFix fix = theNmeaReceiver.Snapshot();
  EXPECT_EQ(fix.status, 'A');
  EXPECT_EQ(fix.satellitesInView, 8);
  EXPECT_EQ(fix.satellitesInUse, 8);
  return {static_cast<int32_t>(std::lround(fix.longitude / CRouteSimulator::kDegreesPerMapUnit)),
          static_cast<int32_t>(std::lround(fix.latitude / CRouteSimulator::kDegreesPerMapUnit)), fix.course, fix.speed};
}

// A short first segment, a record that cannot be read, and the wrap back to the start.
TEST(RouteSimulator, DrivesSegmentsSkipsUnreadableRecordsAndStartsAgain) {
  // The first road runs north from a through b to c, 100 units and then 924. The second turns east
  // at c, which is why the course later changes from 0 to 90.
  const tgxwrite::Point a = At(2, 2), b{a.x, a.y + 100}, c = At(2, 3), d = At(3, 3);
  TestMap map({Street({a, b, c}, "3 3    2"), Street({c, d}, "3 9    2")});
  ASSERT_EQ(map.error(), "");
  const RouteRecord records[] = {map.Whole(0), RouteRecord{}, map.Whole(1)};
  CRouteSimulator sim;
  // Any value but zero will do: it shows that Start really sets the count back.
  theNmeaReceiver.simulationPoints = 5;
  sim.Start(map.reader(), records, 3);
  // The receiver's reset asks guidance to start afresh.
  EXPECT_EQ(theNmeaReceiver.Snapshot().status, 'X');
  EXPECT_EQ(theNmeaReceiver.simulationRestart, 1u);
  EXPECT_EQ(theNmeaReceiver.simulationPoints, 0u);
  // Cleared by hand, so that a later 1 can only come from a new request.
  theNmeaReceiver.simulationRestart = 0;

  // 70 mph moves 210 map units a tick: the 100-unit segment takes one tick, the 924-unit
  // one four (231 units each).
  ASSERT_TRUE(sim.Step());
  FixAt f = Published();
  EXPECT_EQ(sim.StepLength(), 210);
  // A step publishes where the car was before the move, so the first fix is the route's start.
  EXPECT_EQ(std::make_pair(f.x, f.y), std::make_pair(a.x, a.y));
  EXPECT_DOUBLE_EQ(f.speed, 70);
  EXPECT_DOUBLE_EQ(f.course, 0);
  EXPECT_EQ(theNmeaReceiver.simulationPoints, 1u);
  // 924 / 210 is 4.4, which becomes four equal ticks of 231 units. The fixes lie 0, 231, 462 and
  // 693 units past b; c itself, at 924, is published by the step after these.
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(sim.Step());
    f = Published();
    EXPECT_EQ(std::make_pair(f.x, f.y), std::make_pair(b.x, b.y + 231 * k)) << k;
  }
  // Five steps have raised the count to 2, so it goes by segments and not by ticks.
  EXPECT_EQ(theNmeaReceiver.simulationPoints, 2u);
  EXPECT_EQ(theNmeaReceiver.simulationRestart, 0u);

  // The unreadable record is passed; the last one at 190 mph takes one tick and ends the run.
  // Its position still belongs to the run that ends: guidance restarts with the next one.
  ASSERT_TRUE(sim.Step());
  f = Published();
  // The index has already gone back to the first record, although the fix just published is still
  // the start of the last one.
  EXPECT_EQ(sim.CurrentRecord(), 0);
  EXPECT_EQ(std::make_pair(f.x, f.y), std::make_pair(c.x, c.y));
  EXPECT_NEAR(f.course, 90, 1e-9);
  EXPECT_DOUBLE_EQ(f.speed, 190);
  EXPECT_EQ(theNmeaReceiver.simulationRestart, 0u);
  EXPECT_EQ(theNmeaReceiver.simulationPoints, 0u);

  ASSERT_TRUE(sim.Step());
  f = Published();
  EXPECT_EQ(std::make_pair(f.x, f.y), std::make_pair(a.x, a.y));
  EXPECT_DOUBLE_EQ(f.speed, 70);
  // The restart is asked for by the first step of the new run, together with that run's first
  // position.
  EXPECT_EQ(theNmeaReceiver.simulationRestart, 1u);
  theNmeaReceiver.simulationRestart = 0;
}

// A run without a single usable record must end with false; going round the list in search of one
// would never finish.
TEST(RouteSimulator, ARouteWithoutDrivableRecordsEndsTheDrive) {
  TestMap map({Street({At(0, 0), At(0, 1)}, "3 3    2")});
  ASSERT_EQ(map.error(), "");
  const RouteRecord records[] = {RouteRecord{}, RouteRecord{}};
  CRouteSimulator sim;
  sim.Start(map.reader(), records, 2);
  EXPECT_FALSE(sim.Step());
  // Still the state that Start left: the failed step has published no position.
  EXPECT_EQ(theNmeaReceiver.Snapshot().status, 'X');
  sim.Start(map.reader(), records, 0);
  EXPECT_FALSE(sim.Step());
  // Start raised the flag both times, and the receiver outlives this test.
  theNmeaReceiver.simulationRestart = 0;
}

}  // namespace
