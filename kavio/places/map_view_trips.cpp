// Recorded trips: the recording, its files and the trace shown again.
#include <algorithm>

#include "frame/map_view.h"
#include "frame/message_box.h"
#include "frame/pick_list_dlg.h"
#include "frame/profile_settings.h"
#include "navigation/nmea_parse.h"
#include "places/trip_file.h"
#include "places/user_files.h"

namespace {

constexpr LPCTSTR kTripNameTitle = u"Enter trip name (*.trp)";
constexpr LPCTSTR kDefaultTripName = u"Temp.trp";
constexpr const char16_t* kTripExtension = u".trp";
constexpr const char16_t* kTripLogExtension = u".txt";
constexpr LPCTSTR kTripPattern = u"*.trp";
constexpr LPCTSTR kNoTripFile = u"No trip file found.";
constexpr LPCTSTR kTraceListTitle = u"Trip Trace Files";
constexpr LPCTSTR kOutOfMapQuestion =
    u"Some parts of the trip is out of map boundary.\r\nDo you want to view trip trace anyway?";
constexpr double kTraceFitFactor = 1.2;

// The log, created empty with its header, or null when it cannot be.
std::unique_ptr<CFile> CreateTripLog(const CString& tripPath) {
  auto log = std::make_unique<CFile>();
  if (!log->Open(kavio::TripLogPath(tripPath), CFile::modeCreate | CFile::modeWrite)) return nullptr;
  const std::string header = kavio::TripLogHeader();
  if (log->Write(header.data(), static_cast<UINT>(header.size())) != header.size()) return nullptr;
  return log;
}

// The trip file's names in "\My Documents\", in the storage search's order.
std::vector<CString> TripFileNames() {
  std::vector<CString> names;
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(CString(kavio::kMyDocumentsFolder) + kTripPattern, &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(data.cFileName);
  } while (FindNextFile(search, &data));
  FindClose(search);
  return names;
}

BinRect BoxOf(const std::vector<BinPoint>& points) {
  BinRect box{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const BinPoint& p : points) {
    box.x0 = std::min(box.x0, p.x);
    box.y0 = std::min(box.y0, p.y);
    box.x1 = std::max(box.x1, p.x);
    box.y1 = std::max(box.y1, p.y);
  }
  return box;
}

// The map extent's corners may come in either order.
bool IsInside(const BinRect& box, const BinRect& extent) {
  return box.x0 >= std::min(extent.x0, extent.x1) && box.x1 <= std::max(extent.x0, extent.x1) &&
         box.y0 >= std::min(extent.y0, extent.y1) && box.y1 <= std::max(extent.y0, extent.y1);
}

}  // namespace

void CMapView::OnRecordTripTrace() {
  TripRecording& trip = places.trip;
  if (trip.recording) {
    StopTripRecording();
    return;
  }
  if (!IsGpsOn()) {
    ShowMessageBox(kGpsOffMessage, 1, 0, 0);
    return;
  }
  trip.period = ReadSetting(kTrackingPeriodSetting);
  const CString path = AskNewFilePath(kTripNameTitle, kDefaultTripName, kTripExtension, kTripLogExtension);
  if (path.IsEmpty()) return;
  if (!kavio::ReplaceUserFile(path, {})) {
    ShowMessageBox(kavio::kCreateFileError, 1, 0, 0);
    return;
  }
  trip.path = path;
  trip.recording = 1;
  // Each recording tries its own log: an earlier failure says nothing about this one.
  trip.log = CreateTripLog(path);
  if (!trip.log) ShowMessageBox(kavio::kCreateFileError, 1, 0, 0);
}

void CMapView::RecordTripPoint(const GpsFix& fix) {
  TripRecording& trip = places.trip;
  if (!trip.recording) return;
  const BinPoint position = routeState.gpsPosition;
  if (!kavio::IsTripPointDue(trip.tickCounter, trip.period, trip.lastPoint, position)) return;
  trip.ring[static_cast<size_t>(trip.nextSlot++)] = position;
  trip.lastPoint = position;
  if (trip.log) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // One write per line: the log never holds half a line.
    const std::string line = kavio::TripLogLine(fix, IsSimulating(), now);
    trip.log->Write(line.data(), static_cast<UINT>(line.size()));
  }
  if (trip.nextSlot < TripRecording::kRingSize) return;
  WriteTripPoints(TripRecording::kRingSize);
  trip.nextSlot = 0;
  trip.wrapped = 1;
}

// The first `count` ring slots join the points taken so far, and the trip file is replaced
// by all of them; when that fails the points stay for the next attempt.
void CMapView::WriteTripPoints(int count) {
  TripRecording& trip = places.trip;
  trip.taken.insert(trip.taken.end(), trip.ring.begin(), trip.ring.begin() + count);
  if (trip.taken.size() == trip.storedCount) return;
  if (!kavio::ReplaceUserFile(trip.path, kavio::TripFileBytes(trip.taken))) {
    ShowMessageBox(kavio::kOpenFileError, 1, 0, 0);
    return;
  }
  trip.storedCount = trip.taken.size();
}

void CMapView::StopTripRecording() {
  TripRecording& trip = places.trip;
  if (trip.recording) {
    WriteTripPoints(trip.nextSlot);
    trip.recording = 0;
    trip.log.reset();
  }
  trip.taken.clear();
  trip.storedCount = 0;
  trip.wrapped = 0;
  trip.nextSlot = 0;
  trip.tickCounter = 0;
  trip.lastPoint.reset();
}

void CMapView::OnTripTrace() {
  const std::vector<CString> names = TripFileNames();
  if (names.empty()) {
    ShowMessageBox(kNoTripFile, 1, 0, 0);
    return;
  }
  const int chosen = PickListRow(nullptr, kTraceListTitle, names);
  if (chosen == CPickListDlg::kNoChoice) return;
  if (!LoadTripFile(CString(kavio::kMyDocumentsFolder) + names[static_cast<size_t>(chosen)])) return;
  places.tripTraceShown = 1;
  Redraw();
}

BOOL CMapView::LoadTripFile(const CString& path) {
  const kavio::UserFile file = kavio::ReadUserFile(path, kavio::kTripFileMaxBytes);
  if (file.status != kavio::UserFileStatus::kRead) {
    ShowMessageBox(kavio::kOpenFileError, 1, 0, 0);
    return FALSE;
  }
  TripTrace& trace = places.tripTrace;
  trace.points = kavio::ReadTripFileBytes(file.bytes);
  // An empty trace has no box to check or fit: it shows nothing and the view stays.
  if (trace.points.empty()) return TRUE;
  trace.box = BoxOf(trace.points);
  if (!IsInside(trace.box, mapRect) && AskYesNo(kOutOfMapQuestion, 0) != kYes) {
    trace.points.clear();
    return FALSE;
  }
  ZoomToRect(trace.box.x0, trace.box.y0, trace.box.x1, trace.box.y1, kTraceFitFactor);
  return TRUE;
}

void CMapView::OnClearTripTrace() {
  places.tripTraceShown = 0;
  Redraw();
  places.tripTrace.points.clear();
}
