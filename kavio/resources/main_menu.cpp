// Menu 129, the frame's menu bar. The bar itself is never shown: its first sub-menu, which
// holds the whole menu, pops up from the touch menu; the map view's buttons, the soft keys
// and the key bindings send commands too.
#include "resource.h"
#include "ui/afxmenu.h"

namespace {

const AfxMenuItemTemplate kMaps[] = {
    {57601, u"Open ..."},   {57616, u"Recent File"}, {36000, u"List Active Map(s)"},
    {36010, u"Close Maps"}, {32891, u"Delete Map"},  {36020, u"About ..."},
};
const AfxMenuItemTemplate kFind[] = {
    {36238, u"Recent Destinations"}, {36240, u"Outlook Contacts"},  {36247, u"Favorites"},  {36242, u"Address"},
    {36244, u"Intersection"},        {36246, u"Point of Interest"}, {36221, u"My Friends"}, {36260, u"New Route"},
    {36270, u"Reverse Route"},
};
const AfxMenuItemTemplate kTervo[] = {
    {36210, u"Flowwatch"}, {36200, u"Placeseek"},  {36222, u"Mapfetch"},
    {36220, u"Trailcast"}, {36223, u"Tervo Help"}, {36225, u"Login ..."},
};
const AfxMenuItemTemplate kView[] = {
    {36110, u"Text Directions"}, {36114, u"GPS Information"}, {36120, u"POIs Found"},  {36122, u"Flowwatch"},
    {36124, u"Trip Trace"},      {36126, u"Favorites"},       {36150, u"Destination"}, {36160, u"Origin"},
    {36170, u"Multi-stop"},      {36190, u"Full Route"},
};
const AfxMenuItemTemplate kClear[] = {
    {36128, u"POIs Found"}, {36130, u"Flowwatch"}, {36132, u"Trip Trace"},
    {36134, u"Favorites"},  {36136, u"Route"},     {36138, u"Multi-stop"},
};
const AfxMenuItemTemplate kTools[] = {
    {36300, u"Simulation"},       {35010, u"Turn GPS On/Off"},   {35011, u"Select Comm Port"},
    {35012, u"Select Baud Rate"}, {35013, u"Use Bluetooth GPS"}, {36310, u"Record Trip Trace"},
    {36320, u"Save a Place"},     {36321, u"Delete Favorites"},  {36322, u"Export Favorites"},
    {36330, u"Options..."},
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
    AfxSubMenu(kClearMenu), AfxSubMenu(kToolsMenu), {57665, u"Exit"},
};

const AfxMenuPopupTemplate kPopups[] = {{u"Kavio", kWholeMenu, std::size(kWholeMenu)}};

}  // namespace

extern const AfxMenuTemplate kMainMenuBar = {IDR_MAIN_MENU, kPopups, std::size(kPopups)};
