// The save menu's "Save to Contact", and a found position kept in its contact.
#include "frame/map_view.h"

void CMapView::SaveAsContact(const CString&) {}
