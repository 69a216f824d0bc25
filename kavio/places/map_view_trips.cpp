// Recorded trips: the recording, its files and the trace shown again.
#include "frame/map_view.h"

void CMapView::OnRecordTripTrace() {}
void CMapView::RecordTripPoint(const GpsFix&) {}
void CMapView::StopTripRecording() {}
void CMapView::OnTripTrace() {}
BOOL CMapView::LoadTripFile(const CString&) { return FALSE; }
void CMapView::OnClearTripTrace() {}
