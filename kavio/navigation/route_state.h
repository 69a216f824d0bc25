// What route planning and guidance keep per map view: the route's records, the candidate
// roads of its ends and stops, and the receiver's fix that the view reads. The search, the
// guidance and the receiver that fill them come with their own work.
#pragma once

#include <vector>

#include <geodex.h>
#include <rulomat.h>

#include "ui/afxwin.h"

constexpr int kMaxCandidates = 25;
constexpr int kMaxStops = 10;

// The roads that one end of the route may start or end on, and the point they were found at.
struct RouteEnd {
  RouteRecord candidates[kMaxCandidates] = {};
  int count = 0;  // 0: the end is not set
  BinPoint point = {0, 0};
};

struct RouteState {
  std::vector<RouteRecord> route;  // the view's copy of the route
  int routeCount = 0;              // 0: no route
  int currentIndex = 0;
  RouteEnd origin;
  RouteEnd destination;
  RouteEnd stops[kMaxStops];        // the roads leaving each stop
  RouteEnd stopArrivals[kMaxStops];  // the roads reaching each stop
  int stopOrder[kMaxStops] = {};  // the order of the stops along the route; -1 unused
  int stopCount = 0;
  int routeWanted = 0;
  int gpsIsRouteStart = 0;
  int routeWords[2] = {};
};

// The route tracker, the remaining-time model, the navigation panel and the text
// directions: members of the view, built by guidance.
class CRouteTracker {
 public:
  void ClearLists() {}
};
class CRouteEta {};
class CNavPanel {};
class CTextDirectionsDlg {};
