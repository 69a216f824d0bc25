// Resource ids of the program: templates, controls, strings and pictures.
#pragma once

#include "ui/afxres.h"

constexpr UINT IDR_MAINFRAME = 128;
// The frame's menu bar, kept hidden: the map view's buttons and the soft keys reach its
// commands.
constexpr UINT IDR_MAIN_MENU = 129;

// Commands of the frame's menu and of the views.
constexpr UINT ID_GPS_STATE = 34999;
constexpr UINT ID_GPS_ON_OFF = 35010;
constexpr UINT ID_GPS_COM_PORT = 35011;
constexpr UINT ID_GPS_BAUD_RATE = 35012;
constexpr UINT ID_GPS_BLUETOOTH = 35013;
constexpr UINT ID_MAPS_LIST = 36000;
constexpr UINT ID_MAPS_CLOSE = 36010;
constexpr UINT ID_OPEN_MAP_BY_NAME = 36030;
constexpr UINT ID_OPEN_MAP_BY_PATH = 36040;
constexpr UINT ID_MAPS_DELETE = 32891;
constexpr UINT ID_MAPS_ABOUT = 36020;
constexpr UINT ID_VIEW_MAP = 36100;
constexpr UINT ID_TEXT_DIRECTIONS = 36110;
constexpr UINT ID_VIEW_GPS_INFO = 36112;
constexpr UINT ID_VIEW_GPS_INFORMATION = 36114;
// Route commands of the map view.
constexpr UINT ID_CLEAR_ROUTE = 36136;
constexpr UINT ID_CLEAR_MULTI_STOP = 36138;
constexpr UINT ID_VIEW_DESTINATION = 36150;
constexpr UINT ID_VIEW_ORIGIN = 36160;
constexpr UINT ID_VIEW_MAPS = 36180;
constexpr UINT ID_VIEW_FULL_ROUTE = 36190;
constexpr UINT ID_ROUTE_NEW = 36260;
constexpr UINT ID_ROUTE_REVERSE = 36270;
constexpr UINT ID_TRAILCAST = 36220;
// The online services: live traffic, friends' positions, map download.
constexpr UINT ID_FLOWWATCH = 36210;
constexpr UINT ID_VIEW_TRAFFIC = 36122;
constexpr UINT ID_CLEAR_TRAFFIC = 36130;
constexpr UINT ID_MY_FRIENDS = 36221;
constexpr UINT ID_MAPFETCH = 36222;
constexpr UINT ID_TERVO_HELP = 36223;
// Points of interest: found sets shown and cleared, downloaded, and searched in the maps
// (made the destination at once, asked "Set as:" from the menu, asked from elsewhere).
constexpr UINT ID_VIEW_POIS_FOUND = 36120;
constexpr UINT ID_CLEAR_POIS_FOUND = 36128;
constexpr UINT ID_PLACESEEK = 36200;
constexpr UINT ID_FIND_POI_DESTINATION = 36236;
constexpr UINT ID_FIND_POI = 36246;
constexpr UINT ID_FIND_POI_SET_AS = 36256;
constexpr UINT ID_LOGIN = 36225;
constexpr UINT ID_OPTIONS = 36330;
constexpr UINT ID_MAPS_MENU = 36335;
constexpr UINT ID_HEADING_UP = 36341;
// Commands of the map view and those it posts.
constexpr UINT ID_FILE_OPEN_MAP = 57601;
constexpr UINT ID_ZOOM_IN = 35001;
constexpr UINT ID_ZOOM_OUT = 35002;
// The navigation panel's next mode.
constexpr UINT ID_CYCLE_NAVI_VIEW = 35003;
constexpr UINT ID_BIRD_VIEW = 36116;
constexpr UINT ID_SIMULATION = 36300;
constexpr UINT ID_SAVE_A_PLACE = 36320;
constexpr UINT ID_MAP_BUTTON_MENU = 32870;
// Handled and ignored: a key bound to it does nothing.
constexpr UINT ID_DO_NOTHING = 36005;
// Find > Address and Find > Intersection: the place made the destination at once, asked
// "Set as:" from the menu, and asked from the soft-key bars.
constexpr UINT ID_FIND_ADDRESS_DESTINATION = 36232;
constexpr UINT ID_FIND_ADDRESS = 36242;
constexpr UINT ID_FIND_ADDRESS_SET_AS = 36252;
constexpr UINT ID_FIND_INTERSECTION_DESTINATION = 36234;
constexpr UINT ID_FIND_INTERSECTION = 36244;
constexpr UINT ID_FIND_INTERSECTION_SET_AS = 36254;

// Timers: the frame's once-a-second tick, and the view's guidance tick that it posts.
constexpr UINT_PTR kFrameTimer = 101;
constexpr UINT_PTR kGuidanceTimer = 102;

constexpr UINT IDB_START_PORTRAIT = 140;
constexpr UINT IDB_START_LANDSCAPE = 141;
constexpr UINT IDB_MESSAGE_BACK = 1530;

// Map overlays (icons, drawn over the map with their transparency).
constexpr UINT IDI_TARGET_POINTER = 152;
constexpr UINT IDI_GPS_STATE_FIRST = 160;  // 160..165, one per GPS state
constexpr UINT IDI_MAP_MARK = 204;
constexpr UINT IDI_TRIP_POINT = 205;
// Live traffic: one icon per speed class, incidents and cameras.
constexpr UINT IDI_TRAFFIC_STOPPED = 222;  // 0 to 15 mph
constexpr UINT IDI_TRAFFIC_FAST = 223;     // 46 mph and above
constexpr UINT IDI_TRAFFIC_SLOW = 224;     // 16 to 30 mph
constexpr UINT IDI_TRAFFIC_MEDIUM = 225;   // 31 to 45 mph
constexpr UINT IDI_TRAFFIC_INCIDENT = 226;
constexpr UINT IDI_TRAFFIC_CAMERA = 227;
// Point-of-interest categories: 300 to 322 by category code (no 316), 363 for any other.
constexpr UINT IDI_POI_FIRST = 300;
constexpr UINT IDI_POI_LAST = 322;
constexpr UINT IDI_POI_OTHER = 363;
// The faces of a point of interest's details buttons: destination, stop, call (up, down).
constexpr UINT IDB_POI_DESTINATION_UP = 908;
constexpr UINT IDB_POI_DESTINATION_DOWN = 909;
constexpr UINT IDB_POI_STOP_UP = 910;
constexpr UINT IDB_POI_STOP_DOWN = 911;
constexpr UINT IDB_POI_CALL_UP = 912;
constexpr UINT IDB_POI_CALL_DOWN = 913;
constexpr UINT IDI_DESTINATION = 217;
constexpr UINT IDI_ORIGIN = 218;
constexpr UINT IDI_COMPASS = 219;
constexpr UINT IDI_FRIEND_FIRST = 265;  // 265..268 friends 0 to 3, 269 the others
constexpr UINT IDI_FRIEND_OTHERS = 269;
constexpr UINT IDI_STOP = 270;
constexpr UINT IDI_CROSSHAIR = 600;
constexpr UINT IDI_FRIEND_SHARING = 268;
// The map view's on-screen buttons and the bird view's sky.
constexpr UINT IDI_BUTTON_CENTRE = 1320;      // top left, the map moved away: follow the position
constexpr UINT IDI_BUTTON_MENU = 1321;        // bottom left: the touch menu
constexpr UINT IDI_BUTTON_GPS = 1322;         // top left, the map follows the position: GPS on/off
constexpr UINT IDI_BUTTON_SAVE_PLACE = 1324;  // bottom, beside the menu button: Save a Place
constexpr UINT IDI_BUTTON_BIRD = 1326;        // top, beside the first, in bird view: the flat map
constexpr UINT IDB_SKY_DAY = 132;
constexpr UINT IDB_SKY_NIGHT = 133;
constexpr UINT IDB_HORIZON = 134;
constexpr UINT IDB_YES_UP = 876;
constexpr UINT IDB_YES_DOWN = 877;
constexpr UINT IDB_NO_UP = 878;
constexpr UINT IDB_NO_DOWN = 879;

constexpr UINT IDD_MESSAGE = 293;
constexpr int IDC_MESSAGE_PICTURE = 1530;
constexpr int IDC_MESSAGE_TEXT = 1533;
constexpr int IDC_MESSAGE_EXTRA1 = 1525;
constexpr int IDC_MESSAGE_EXTRA2 = 1526;
constexpr int IDC_MESSAGE_EXTRA3 = 1527;
constexpr int IDC_MESSAGE_EXTRA4 = 1528;

// The pick list: one line chosen from many, with an optional extra soft key.
constexpr UINT IDD_PICK_LIST = 279;
constexpr int IDC_PICK_LIST = 1541;
constexpr int IDC_PICK_EXTRA = 1038;
constexpr int IDC_PICK_PICTURE = 1530;
constexpr UINT IDB_PICK_BACK = 258;
// Cancel's faces on screens narrower than 241 pixels.
constexpr UINT IDB_NARROW_CANCEL_UP = 1016;
constexpr UINT IDB_NARROW_CANCEL_DOWN = 1017;

// The multiple-stop dialog: the stops in driving order, the keys that move and delete
// them and the ways of driving them.
constexpr UINT IDD_MULTI_STOP = 280;
constexpr int IDC_STOP_LIST = 1541;
constexpr int IDC_STOP_UP = 281;
constexpr int IDC_STOP_DOWN = 282;
constexpr int IDC_STOP_ONE_LEG = 283;
constexpr int IDC_STOP_ORDER = 284;
constexpr int IDC_STOP_THROUGH_ALL = 285;
constexpr int IDC_STOP_DELETE = 286;
constexpr int IDC_STOP_PICTURE = 1530;
constexpr UINT ID_MULTI_STOP_EDITOR = 36170;

// The check list: several lines ticked, with select all and clear all.
constexpr UINT IDD_CHECK_LIST = 260;
constexpr int IDC_CHECK_LIST = 1169;
constexpr int IDC_CHECK_ALL = 1170;
constexpr int IDC_CHECK_NONE = 1187;
constexpr int IDC_CHECK_PICTURE = 1530;
constexpr UINT IDI_TICKED = 262;
constexpr UINT IDI_UNTICKED = 263;
constexpr UINT IDI_NOT_SELECTABLE = 264;
// Coloured ticks of the first four lines (265 + line), then one for the rest.
constexpr UINT IDI_TICKED_FIRST_COLOUR = 265;
constexpr int kColouredTicks = 4;
constexpr UINT IDI_TICKED_OTHER_COLOUR = 269;

// The safety warning, accepted once per run after the start window.
constexpr UINT IDD_WARNING = 177;
constexpr int IDC_WARNING_PICTURE = 1530;
constexpr int IDC_WARNING_TEXT = 1039;
constexpr int IDC_WARNING_NOTE = 1040;

// The timed zoom slider beside the map's scale control.
constexpr UINT IDD_ZOOM_SLIDER = 252;
constexpr int IDC_ZOOM_SLIDER = 1142;

// The touch menu: up to four item buttons a page over three soft keys.
constexpr UINT IDD_BUTTON_MENU = 291;
constexpr int IDC_MENU_PICTURE = 1530;
constexpr int IDC_MENU_ITEM_FIRST = 1500;
constexpr int IDC_MENU_PREVIOUS = 1038;
// The previous-page key's faces on the main menu's first page, where it opens the full menu.
constexpr UINT IDB_MENU_KEY_UP = 1018;
constexpr UINT IDB_MENU_KEY_DOWN = 1019;

// The map download: the file and its progress in words over the bar, and Cancel.
constexpr UINT IDD_MAP_DOWNLOAD = 294;
constexpr int IDC_DOWNLOAD_TEXT = 1530;
constexpr int IDC_DOWNLOAD_PROGRESS = 1260;

// The wait of a Flowwatch or Placeseek request: "Requesting..." and Cancel.
constexpr UINT IDD_ONLINE_WAIT = 295;
constexpr int IDC_ONLINE_WAIT_TEXT = 1530;

// The Find menu's place commands: the contact lookup, the place chooser and the favorites
// picker, each in the place mode its id stands for (0 destination at once, 8 and 2 "Set as:").
constexpr UINT ID_FIND_CONTACT = 36230;
constexpr UINT ID_FIND_CONTACT_SET_AS = 36240;
constexpr UINT ID_FIND_CONTACT_SET_AS_BAR = 36250;
constexpr UINT ID_CHOOSE_PLACE = 36231;
constexpr UINT ID_CHOOSE_PLACE_SET_AS = 36241;
constexpr UINT ID_CHOOSE_PLACE_SET_AS_BAR = 36251;
constexpr UINT ID_FIND_FAVORITES = 36247;
constexpr UINT ID_DELETE_FAVORITES = 36321;

// The user's places: favorites, recent destinations, Home and trips.
constexpr UINT ID_VIEW_FAVORITES = 36126;
constexpr UINT ID_CLEAR_FAVORITES = 36134;
constexpr UINT ID_EXPORT_FAVORITES = 36322;
constexpr UINT ID_FIND_RECENT_DESTINATIONS = 36238;
constexpr UINT ID_GO_HOME = 35100;
constexpr UINT ID_RECORD_TRIP_TRACE = 36310;
constexpr UINT ID_VIEW_TRIP_TRACE = 36124;
constexpr UINT ID_CLEAR_TRIP_TRACE = 36132;
// The save key of "Set as:".
constexpr UINT IDB_SET_AS_SAVE_UP = 1020;
constexpr UINT IDB_SET_AS_SAVE_DOWN = 1021;
// The options list's change key.
constexpr UINT IDB_OPTION_CHANGE_UP = 1022;
constexpr UINT IDB_OPTION_CHANGE_DOWN = 1023;

// "Text Directions": the route's lines, the selected line's manoeuvre picture, and the
// dialog's menu.
constexpr UINT IDD_TEXT_DIRECTIONS = 277;
constexpr int IDC_DIRECTIONS_LIST = 1266;
constexpr int IDC_DIRECTIONS_PICTURE = 1270;
constexpr UINT IDR_TEXT_DIRECTIONS_MENU = 130;

// The keypad template every keypad dialog shares: 30 key buttons, the page key, the
// background picture, the edit box and the back soft key.
constexpr UINT IDD_KEYPAD = 278;
constexpr int IDC_KEYPAD_KEY_FIRST = 1500;  // key index = id - 1500
constexpr int IDC_KEYPAD_PAGE_KEY = 1529;
constexpr int IDC_KEYPAD_BACKGROUND = 1530;
constexpr int IDC_KEYPAD_EDIT = 1533;
constexpr int IDC_KEYPAD_BACK = 1038;

// The frame's menu bar 129 as a menu table.
extern const AfxMenuTemplate kMainMenuBar;

// The program's resource tables, for AfxSetResources.
extern const AfxResourceSet kavioResources;
