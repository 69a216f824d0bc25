// What the places services keep per map view: the online request, the found places, and
// the layers the map draws over its passes while they are shown (found places, traffic, the
// trip trace and the recorded trip points). The layers' drawing comes with those services.
#pragma once

#include <vector>

#include "ui/afxwin.h"

class COnlineRequest : public CCmdTarget {};

constexpr LPCTSTR kWaypointBookPath = u"\\My Documents\\Kavio.wpb";
constexpr LPCTSTR kWaypointBookHeader = u"$$$BRISEL KAVIO WAYPOINT BOOK$$$";

// A traffic camera on the map: its name, its stream link and where it stands.
struct TrafficCamera {
  CString name;
  CString link;
  POINT point = {0, 0};
};
constexpr int kMaxTrafficItems = 99;

struct PlacesState {
  COnlineRequest onlineRequest;
  std::vector<CString> foundPlaces;
  int foundPlacesShown = 0;
  int trafficShown = 0;
  int trafficCity = -1;
  // The traffic service's incidents and cameras, up to kMaxTrafficItems each.
  std::vector<CString> incidentTexts;
  std::vector<POINT> incidentPoints;
  std::vector<TrafficCamera> cameras;
  int tripTraceShown = 0;
  int tripPointsShown = 0;
  int trackingPeriod = 30;  // seconds between position reports
  CString waypointBookPath;
  CString waypointBookHeader;
};
