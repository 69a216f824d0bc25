// Which voice files guidance plays: the manoeuvre prompts, the roundabout's exit number and
// the sounds of a simulated drive leaving its route. The view plays what these choose.
#pragma once

#include <vector>

#include <platform/afx.h>

#include "navigation/direction_rows.h"

struct VoicePrompt {
  const char16_t* file;
  bool synchronous;  // the next prompt waits for its end
};

// The prompt for the manoeuvre at the end of `row`'s entry. `nextEntry` and `entryAfter` are
// the first rows of the two entries that follow (null when there is none); `stage` is the
// tracker's prompt stage (1 the first warning, any other the second).
std::vector<VoicePrompt> ManeuverPrompt(const RouteSegmentRow& row, const RouteSegmentRow* nextEntry,
                                        const RouteSegmentRow* entryAfter, int stage);

// "1ext.wav" to "9ext.wav" by the digit right after the text's first three blanks; null
// for any other text.
const char16_t* ExitNumberFile(const CString& manoeuvreText);

// What a simulated drive says about leaving its route.
enum SimulationEvent { kSimOffRoute, kSimBackOnRoute, kSimApproachingOffRoute };

// The two repetition counters of the simulation prompts: the approaching-off-route
// prompts count in `first`, the off-route ones in `second`.
struct PromptCounters {
  int first = 0;
  int second = 0;
  void Reset() { first = second = 0; }
  void CountFirst() { ++first, second = 0; }
  void CountSecond() { ++second, first = 0; }
};

// Counts the event and chooses its sound under the "AutoRoute" setting: null when nothing
// is to be played (the event is only cleared).
const char16_t* SimulationPrompt(SimulationEvent event, int autoRoute, PromptCounters& counters);

// Whether the position counts as arrived: close enough by distance or by time to go, more
// generously in the simulation.
bool ArrivalIsDue(double milesToGo, int secondsToGo, bool simulated);
// The question at a multi-stop arrival: stop n of stopCount, its street and city lines.
CString ArrivalAtStopText(int stop, int stopCount, const CString& street, const CString& city);
