// What route planning and guidance keep per map view: the route's records, the candidate
// roads of its ends and stops, and the receiver's fix that the view reads. The search, the
// guidance and the receiver that fill them come with their own work.
#pragma once

#include <vector>

#include <geodex.h>
#include <rulomat.h>

#include "navigation/nav_panel.h"
#include "navigation/route_request.h"
#include "navigation/route_tracker.h"
#include "navigation/text_directions_dlg.h"
#include "ui/afxwin.h"

constexpr int kMaxCandidates = 25;
constexpr int kMaxStops = 10;
constexpr int kRoadFilterRoom = 11;

// The roads that one end of the route may start or end on, and the point they were found at.
struct RouteEnd {
  RouteRecord candidates[kMaxCandidates] = {};
  int count = 0;  // 0: the end is not set
  BinPoint point = {0, 0};
};

// The vehicle the routes are for. Nothing in the program sets it yet: every request is
// made for a car without vehicle restrictions (docs/kavio-route-driver.md); tests set it.
struct VehicleSettings {
  int configured = 0;  // 1: the vehicle's restrictions count
  int32_t word = 1;
  int32_t value = 0;
  char classCharacter = ' ';
};

// The stop slots: the stops, then the saved origin and destination, which keep their
// places at the end of the order table.
constexpr int kStopSlots = 12;
constexpr int kSavedOriginSlot = 10;
constexpr int kSavedDestinationSlot = 11;

// How the stops are driven: one route through all of them, with the leg advanced as each
// is passed, or one leg at a time (also after a reset).
constexpr int kOrderingThroughAll = 2;
constexpr int kOrderingOneLeg = 3;

// The legs of a route through the stops, joined into one.
struct JoinedLegs {
  std::vector<RouteRecord> records;
  std::vector<int> ends;  // the joined record count at the end of each leg
};

struct RouteState {
  std::vector<RouteRecord> route;  // the view's copy of the route
  int routeCount = 0;              // 0: no route
  int currentIndex = 0;
  RouteEnd origin;
  RouteEnd destination;
  // Each slot's destination side: the roads where the stop is reached, and its mark.
  RouteEnd stops[kStopSlots];
  // Each slot's origin side: the roads the next leg starts on.
  RouteEnd stopDepartures[kStopSlots];
  CString stopTexts[kStopSlots];   // the place text: street!city!...
  int stopOrder[kStopSlots] = {};  // slot numbers in driving order
  int stopCount = 0;
  int routeWanted = 0;
  int gpsIsRouteStart = 0;
  int routeWords[2] = {};
  CString originText;
  BinPoint gpsPosition = {0, 0};  // the last GPS position, map units
  int routeMode = 0;              // 0, 2 or 4
  int extraRouteMode = 0;         // 0, or 6 to avoid toll roads
  VehicleSettings vehicle;
  RouteRequest request;  // the reader's context word while routes are searched
  int multiStopMode = 0;
  int ordering = kOrderingOneLeg;
  int legIndex = 0;  // the next stop to reach; 0 also when heading for the destination
  JoinedLegs legs;
  int lastStopEntry = -1;  // the row entry of the last stop passed on a joined route
  int arrivalArmed = 0;    // set by each new route; guidance announces the arrival once
  RouteEnd snapHits;       // the roads SnapPositionToRoad found
  // The category text the view last set for each selector of the reader it changes
  // while searching roads ('R'), so that it can put it back.
  char roadFilter[kRoadFilterRoom] = {};
};
