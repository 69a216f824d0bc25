/*
 * Chooses the voice files that guidance plays and words the question at a stop; the playing is
 * left to the caller. ManeuverPrompt picks a pair of files by road kind and turn, takes one of the
 * two by stage and, on a highway, may append a side cue. A null file name stands for silence,
 * which ManeuverPrompt returns as an empty list. The only state is the caller's PromptCounters,
 * which SimulationPrompt changes on off-route and approaching events.
 */
#include "navigation/guidance_prompts.h"

#include <cmath>

namespace {

// Beyond this many repetitions over the "AutoRoute" value a simulation prompt is silent.
constexpr int kSilentAfter = 2;
// Arrival: miles to go and seconds to go, with the receiver and in the simulation.
constexpr double kArrivalMiles = 0.04, kSimulatedArrivalMiles = 0.06;
constexpr int kArrivalSeconds = 2, kSimulatedArrivalSeconds = 3;

// `first` belongs to stage 1 and `second` to every other stage; either may be null, so a U-turn is
// silent at the first warning and spoken at the second.
struct StagePair {
  const char16_t* first;
  const char16_t* second;
};

constexpr StagePair kJunction{u"hwyjnc1.wav", u"hwyjnc2.wav"};
constexpr StagePair kExit{u"hwyext1.wav", u"hwyext2.wav"};
constexpr StagePair kNone{nullptr, nullptr};

StagePair TurnPrompt(int turn) {
  switch (turn) {
    case kTurnSlightLeft: return {u"sltrn1.wav", u"sltrn2.wav"};
    case kTurnLeft: return {u"ltrn1.wav", u"ltrn2.wav"};
    case kTurnSlightRight: return {u"srtrn1.wav", u"srtrn2.wav"};
    case kTurnRight: return {u"rtrn1.wav", u"rtrn2.wav"};
    case kTurnUTurnLeft:
    case kTurnUTurnRight: return {nullptr, u"utrn.wav"};
    default: return kNone;
  }
}

const char16_t* SideCue(int turn) {
  switch (turn) {
    case kTurnSlightRight:
    case kTurnRight:
    case kTurnKeepRight: return u"onrt.wav";
    case kTurnSlightLeft:
    case kTurnLeft:
    case kTurnKeepLeft: return u"onlt.wav";
    default: return nullptr;
  }
}

// On a highway: a change of highways when the road ahead is a highway again, else an exit.
StagePair HighwayPrompt(const RouteSegmentRow& row, const RouteSegmentRow* next, const RouteSegmentRow* after) {
  // This test needs both following entries. With fewer left, row.nextRoadKind alone decides below.
  if (next && after &&
      ((next->roadKind == kRoadLink && after->roadKind == kRoadHighway) || next->roadKind == kRoadHighway ||
       after->roadKind == kRoadLink))
    return kJunction;
  if (row.nextRoadKind == kRoadHighway) return row.turn == kTurnDestination ? kNone : kJunction;
  return kExit;
}

CString Ordinal(int n) {
  switch (n) {
    case 1: return u"1st";
    case 2: return u"2nd";
    case 3: return u"3rd";
    default: {
      CString text;
      text.Format(u"%dth", n);
      return text;
    }
  }
}

}  // namespace

std::vector<VoicePrompt> ManeuverPrompt(const RouteSegmentRow& row, const RouteSegmentRow* nextEntry,
                                        const RouteSegmentRow* entryAfter, int stage) {
  // Comes before the road kinds, so entering a roundabout sounds the same from any road and at
  // either stage.
  if (row.turn == kTurnRoundabout && row.nextRoadKind == kRoadRoundabout) return {{u"rndabt.wav", false}};
  StagePair pair = kNone;
  const char16_t* cue = nullptr;
  switch (row.roadKind) {
    case kRoadHighway:
      pair = HighwayPrompt(row, nextEntry, entryAfter);
      cue = SideCue(row.turn);
      break;
    case kRoadRamp:
    case kRoadRoundabout:
    case kRoadOrdinary:
    case kRoadLink:
      // With a highway next the pair stays empty: a ramp that runs onto a highway gives no prompt.
      if (row.nextRoadKind != kRoadHighway) pair = TurnPrompt(row.turn);
      break;
    default: break;
  }
  const char16_t* file = stage == 1 ? pair.first : pair.second;
  // Checked before the cue, so a side cue is never played alone.
  if (!file) return {};
  if (!cue) return {{file, false}};
  // The first file is synchronous so that the cue does not cut it off.
  return {{file, true}, {cue, false}};
}

const char16_t* ExitNumberFile(const CString& manoeuvreText) {
  static constexpr const char16_t* kFiles[] = {u"1ext.wav", u"2ext.wav", u"3ext.wav", u"4ext.wav", u"5ext.wav",
                                               u"6ext.wav", u"7ext.wav", u"8ext.wav", u"9ext.wav"};
  // In "Exit   3" the blanks start at 4 and the digit is read at 7. The length check keeps that
  // index inside the text when nothing follows the blanks.
  const int blanks = manoeuvreText.Find(u"   ");
  if (blanks < 0 || blanks + 3 >= manoeuvreText.GetLength()) return nullptr;
  const char16_t digit = manoeuvreText[blanks + 3];
  return digit >= u'1' && digit <= u'9' ? kFiles[digit - u'1'] : nullptr;
}

const char16_t* SimulationPrompt(SimulationEvent event, int autoRoute, PromptCounters& counters) {
  switch (event) {
    case kSimOffRoute:
      counters.CountSecond();
      return counters.second > autoRoute + kSilentAfter ? nullptr : u"opps.wav";
    case kSimApproachingOffRoute:
      counters.CountFirst();
      // With autoRoute 1 the first event beeps, the second and third say reroute and the fourth is
      // silent. An off-route event in between sets `first` back to 0, and the series starts again.
      if (counters.first > autoRoute + kSilentAfter) return nullptr;
      return counters.first >= autoRoute + 1 ? u"reroute.wav" : u"Voicbeep.wav";
    default: return nullptr;
  }
}

bool ArrivalIsDue(double milesToGo, int secondsToGo, bool simulated) {
  const double miles = simulated ? kSimulatedArrivalMiles : kArrivalMiles;
  const int seconds = simulated ? kSimulatedArrivalSeconds : kArrivalSeconds;
  // Either figure is enough alone, so a caller without a time passes a huge one to let the
  // distance decide.
  return std::fabs(milesToGo) <= miles || secondsToGo <= seconds;
}

CString ArrivalAtStopText(int stop, int stopCount, const CString& street, const CString& city) {
  CString text = u"Arrive at " + Ordinal(stop) + u" Multi-Stop\r\n" + street + u"\r\n" + city + u"\r\n\r\n";
  text += stop == stopCount ? u"Continue to Destination?" : u"Continue to Next Multi-Stop?";
  return text;
}
