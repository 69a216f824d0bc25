// What the places services keep per map view: the online request, the found places, and
// the layers the map draws over its passes while they are shown (found places, traffic, the
// trip trace and the recorded trip points). The layers' drawing comes with those services.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <fixcalc.h>

#include "places/online_request.h"
#include "places/poi_state.h"
#include "places/traffic_files.h"
#include "platform/file.h"
#include "ui/afxwin.h"

constexpr LPCTSTR kWaypointBookPath = u"\\My Documents\\Kavio.wpb";
constexpr LPCTSTR kWaypointBookHeader = u"$$$BRISEL KAVIO WAYPOINT BOOK$$$";

// A trip being recorded: its file, its open log, the ring of the points taken since the
// last batch and everything taken so far, which each batch writes whole.
struct TripRecording {
  static constexpr int kRingSize = 50;
  int recording = 0;
  CString path;
  std::unique_ptr<CFile> log;  // null when the log could not be created
  std::array<BinPoint, kRingSize> ring{};
  int nextSlot = 0;
  int wrapped = 0;
  int period = 30;
  int tickCounter = 0;
  std::optional<BinPoint> lastPoint;
  // Every batch taken so far; the file holds the first `storedCount`. A batch that could not
  // be written stays here and goes out with the next one.
  std::vector<BinPoint> taken;
  size_t storedCount = 0;
};

// A trip shown again on the map, with its box (largest and smallest x and y).
struct TripTrace {
  std::vector<BinPoint> points;
  BinRect box{};
};

// A traffic camera on the map: its name, its stream link and where it stands.
struct TrafficCamera {
  CString name;
  CString link;
  POINT point = {0, 0};
};
constexpr int kMaxTrafficItems = 99;

struct PlacesState {
  COnlineRequest onlineRequest;
  // Points of interest: the category table, the found sets and the current list.
  PoiState pois;
  int trafficShown = 0;
  int trafficCity = -1;
  // The traffic service's incidents and cameras, up to kMaxTrafficItems each.
  std::vector<CString> incidentTexts;
  std::vector<POINT> incidentPoints;
  std::vector<TrafficCamera> cameras;
  std::vector<kavio::TrafficSegment> trafficSegments;
  // The traffic city list as last read; the pick list adds its refresh row.
  kavio::TrafficCityList trafficCities;
  int tripTraceShown = 0;
  TripTrace tripTrace;
  TripRecording trip;
  int trackingPeriod = 30;  // seconds between position reports
  CString waypointBookPath;
  CString waypointBookHeader;
};
