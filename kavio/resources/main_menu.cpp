// Menu 129, the frame's menu bar. The bar itself is never shown: its first sub-menu, which
// holds the whole menu, pops up from the touch menu; the map view's buttons, the soft keys
// and the key bindings send commands too.
#include "resource.h"
#include "ui/afxapp.h"
#include "ui/afxmenu.h"

namespace {

const AfxMenuItemTemplate kMaps[] = {
    {ID_FILE_OPEN_MAP, u"Open ..."}, {ID_FILE_MRU_FILE1, u"Recent File"}, {ID_MAPS_LIST, u"List Active Map(s)"},
    {ID_MAPS_CLOSE, u"Close Maps"},  {ID_MAPS_DELETE, u"Delete Map"},     {ID_MAPS_ABOUT, u"About ..."},
};
const AfxMenuItemTemplate kFind[] = {
    {ID_FIND_RECENT_DESTINATIONS, u"Recent Destinations"},
    {ID_FIND_CONTACT_SET_AS, u"Outlook Contacts"},
    {ID_FIND_FAVORITES, u"Favorites"},
    {ID_FIND_ADDRESS, u"Address"},
    {ID_FIND_INTERSECTION, u"Intersection"},
    {ID_FIND_POI, u"Point of Interest"},
    {ID_MY_FRIENDS, u"My Friends"},
    {ID_ROUTE_NEW, u"New Route"},
    {ID_ROUTE_REVERSE, u"Reverse Route"},
};
const AfxMenuItemTemplate kTervo[] = {
    {ID_FLOWWATCH, u"Flowwatch"}, {ID_PLACESEEK, u"Placeseek"},   {ID_MAPFETCH, u"Mapfetch"},
    {ID_TRAILCAST, u"Trailcast"}, {ID_TERVO_HELP, u"Tervo Help"}, {ID_LOGIN, u"Login ..."},
};
const AfxMenuItemTemplate kView[] = {
    {ID_TEXT_DIRECTIONS, u"Text Directions"}, {ID_VIEW_GPS_INFORMATION, u"GPS Information"},
    {ID_VIEW_POIS_FOUND, u"POIs Found"},      {ID_VIEW_TRAFFIC, u"Flowwatch"},
    {ID_VIEW_TRIP_TRACE, u"Trip Trace"},      {ID_VIEW_FAVORITES, u"Favorites"},
    {ID_VIEW_DESTINATION, u"Destination"},    {ID_VIEW_ORIGIN, u"Origin"},
    {ID_MULTI_STOP_EDITOR, u"Multi-stop"},    {ID_VIEW_FULL_ROUTE, u"Full Route"},
};
const AfxMenuItemTemplate kClear[] = {
    {ID_CLEAR_POIS_FOUND, u"POIs Found"}, {ID_CLEAR_TRAFFIC, u"Flowwatch"}, {ID_CLEAR_TRIP_TRACE, u"Trip Trace"},
    {ID_CLEAR_FAVORITES, u"Favorites"},   {ID_CLEAR_ROUTE, u"Route"},       {ID_CLEAR_MULTI_STOP, u"Multi-stop"},
};
const AfxMenuItemTemplate kTools[] = {
    {ID_SIMULATION, u"Simulation"},
    {ID_GPS_ON_OFF, u"Turn GPS On/Off"},
    {ID_GPS_COM_PORT, u"Select Comm Port"},
    {ID_GPS_BAUD_RATE, u"Select Baud Rate"},
    {ID_GPS_BLUETOOTH, u"Use Bluetooth GPS"},
    {ID_RECORD_TRIP_TRACE, u"Record Trip Trace"},
    {ID_SAVE_A_PLACE, u"Save a Place"},
    {ID_DELETE_FAVORITES, u"Delete Favorites"},
    {ID_EXPORT_FAVORITES, u"Export Favorites"},
    {ID_OPTIONS, u"Options..."},
};
const AfxMenuPopupTemplate kMapsMenu = {u"Maps", kMaps, std::size(kMaps)};
const AfxMenuPopupTemplate kFindMenu = {u"Find", kFind, std::size(kFind)};
const AfxMenuPopupTemplate kTervoMenu = {u"Tervo Navigator", kTervo, std::size(kTervo)};
const AfxMenuPopupTemplate kViewMenu = {u"View", kView, std::size(kView)};
const AfxMenuPopupTemplate kClearMenu = {u"Clear", kClear, std::size(kClear)};
const AfxMenuPopupTemplate kToolsMenu = {u"Tools", kTools, std::size(kTools)};

// The whole bar as one pop-up, so that the frame's pop-up of the first sub-menu offers
// every command, each pop-up of the bar as a sub-menu.
const AfxMenuItemTemplate kWholeMenu[] = {
    AfxSubMenu(kMapsMenu),  AfxSubMenu(kFindMenu),  AfxSubMenu(kTervoMenu), AfxSubMenu(kViewMenu),
    AfxSubMenu(kClearMenu), AfxSubMenu(kToolsMenu), {ID_APP_EXIT, u"Exit"},
};

const AfxMenuPopupTemplate kPopups[] = {{u"Kavio", kWholeMenu, std::size(kWholeMenu)}};

}  // namespace

extern const AfxMenuTemplate kMainMenuBar = {IDR_MAIN_MENU, kPopups, std::size(kPopups)};
