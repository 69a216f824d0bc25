// Find > Outlook Contacts: a contact's address found on the map through the address index.
#include "frame/map_view.h"

void CMapView::FindContactAndSetAs(UINT) {}
